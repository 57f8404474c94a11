import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// A past paper (/courses/[id]/past-papers/[paper_code], title): its information card, then either the
// objective exam (read or sit it) or the written questions by section, and the previous / next paper
// of the tree's order. Locked items open "Access required".
PageScaffold {
    id: screen

    objectName: "pastPaperScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property string paperCode: Router.params.paper_code || ""
    readonly property string titleParam: Router.params.title || ""
    readonly property var paper: paperData.papers && (paperData.papers.status !== "") ? paperData.paper(titleParam) : ({})
    readonly property var writtenRows: paperData.paperQuestions && paperData.paperQuestions.isSuccess && (paperData.accessLocked || !paperData.accessLocked) && I18n.revision >= 0 ? paperData.writtenRows(I18n.language) : []
    readonly property bool writtenLoading: !paperData.paperQuestions || paperData.paperQuestions.isPending

    title: I18n.t("papers.paper.title")
    canGoBack: true
    onBackRequested: Router.backOr("/courses/" + courseId + "/past-questions")

    PaperScreenData {
        id: paperData

        courseId: screen.courseId
        paperCode: screen.paperCode
    }

    LockedContentModal {
        id: locked

        courseId: screen.courseId
    }

    Flickable {
        id: flick

        objectName: "paperContent"
        anchors.fill: parent
        anchors.bottomMargin: screen.paper.showNavigation === true ? navigation.height : 0
        contentHeight: column.implicitHeight + Tokens.space8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        // The paper buttons hide while the content scrolls down by more than 10 and return when it
        // scrolls up by more than 10 or reaches the top.
        property real lastY: 0
        property bool navHidden: false
        onContentYChanged: {
            if (contentY <= 0) {
                navHidden = false;
                lastY = contentY;
            } else if (contentY - lastY > 10) {
                navHidden = true;
                lastY = contentY;
            } else if (lastY - contentY > 10) {
                navHidden = false;
                lastY = contentY;
            }
        }

        Column {
            id: column

            x: Math.max(Tokens.space4, (parent.width - width) / 2)
            width: Math.min(Tokens.contentMaxWidth, screen.width - 2 * Tokens.space4)
            topPadding: Tokens.space4
            spacing: Tokens.space4

            Card {
                objectName: "paperInfo"
                width: parent.width

                Badge {
                    visible: (screen.paper.commission || "") !== ""
                    text: screen.paper.commission || ""
                    tone: "accent"
                }
                Text {
                    objectName: "paperCitation"
                    width: parent.width
                    text: screen.paper.citation || ""
                    font.pixelSize: Tokens.textTitle
                    font.weight: Tokens.weightBold
                    color: Tokens.textPrimary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Flow {
                    width: parent.width
                    spacing: Tokens.space2
                    Repeater {
                        model: screen.paper.chips || []
                        delegate: Badge {
                            required property string modelData
                            text: modelData
                        }
                    }
                }
                Text {
                    width: parent.width
                    visible: (screen.paper.subject || "") !== ""
                    text: I18n.t("papers.paper.subject") + (screen.paper.subject || "")
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textSecondary
                    wrapMode: Text.Wrap
                }
            }

            // The objective paper: read it, or sit it as a timed session.
            Card {
                objectName: "objectivePaper"
                width: parent.width
                visible: screen.paper.objective === true
                title: I18n.t("papers.paper.objective")
                subtitle: screen.paper.countText || ""

                RowLayout {
                    width: parent.width
                    spacing: Tokens.space3
                    ActionButton {
                        objectName: "readExam"
                        Layout.fillWidth: true
                        text: I18n.t("papers.paper.read")
                        variant: "secondary"
                        iconName: paperData.accessLocked ? "lock" : "book-open"
                        Accessible.name: text + (paperData.accessLocked ? ", locked" : "")
                        onClicked: screen.openObjective("/mcq/read-mode")
                    }
                    ActionButton {
                        objectName: "realExam"
                        Layout.fillWidth: true
                        text: I18n.t("papers.paper.real")
                        iconName: paperData.accessLocked ? "lock" : "clock"
                        Accessible.name: text + (paperData.accessLocked ? ", locked" : "")
                        onClicked: screen.openObjective("/mcq/session")
                    }
                }
            }

            // The written paper: its questions by section.
            Column {
                objectName: "writtenPaper"
                width: parent.width
                visible: screen.paper.objective !== true
                spacing: Tokens.space2

                StateView {
                    objectName: "writtenState"
                    width: parent.width
                    height: Tokens.rowHeight * 3
                    visible: screen.writtenLoading || (paperData.paperQuestions && paperData.paperQuestions.isError)
                    status: screen.writtenLoading ? "loading" : "error"
                    errorTitle: I18n.t("papers.paper.failed")
                    errorMessage: paperData.paperQuestions && paperData.paperQuestions.error ? paperData.paperQuestions.error.message || "" : ""
                    onRetryRequested: paperData.paperQuestions.refetch()
                }
                Text {
                    objectName: "writtenStatus"
                    width: parent.width
                    visible: screen.writtenLoading || (paperData.paperQuestions && paperData.paperQuestions.isSuccess && screen.writtenRows.length === 0)
                    text: screen.writtenLoading ? I18n.t("papers.paper.loading_written") : I18n.t("papers.paper.no_written")
                    font.pixelSize: Tokens.textBody
                    color: Tokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: screen.writtenRows
                    delegate: WrittenQuestionRow {
                        width: parent ? parent.width : 0
                        onOpenRequested: path => Router.push(path)
                        onLockedPressed: locked.open()
                    }
                }
            }
        }
    }

    function openObjective(path) {
        if (paperData.accessLocked) {
            locked.open();
            return;
        }
        Router.push(paperData.objectivePath(path, paper.citation || paperCode, paper.objectiveCount || 0));
    }

    function openNeighbour(side) {
        if (side.enabled)
            Router.replace(paperData.paperPath(side.code, side.title));
    }

    Rectangle {
        id: navigation

        objectName: "paperNavigation"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: screen.paper.showNavigation === true && !flick.navHidden
        height: navRow.implicitHeight + 2 * Tokens.space3
        color: Tokens.surface
        border.color: Tokens.border
        border.width: Tokens.borderWidth

        RowLayout {
            id: navRow

            anchors.fill: parent
            anchors.margins: Tokens.space3
            ActionButton {
                objectName: "previousPaper"
                text: screen.paper.previous ? screen.paper.previous.label : ""
                iconName: "chevron-left"
                variant: "ghost"
                enabled: screen.paper.previous ? screen.paper.previous.enabled : false
                Accessible.name: text
                onClicked: screen.openNeighbour(screen.paper.previous)
            }
            Item {
                Layout.fillWidth: true
            }
            ActionButton {
                objectName: "nextPaper"
                text: screen.paper.next ? screen.paper.next.label : ""
                variant: "ghost"
                enabled: screen.paper.next ? screen.paper.next.enabled : false
                Accessible.name: text
                onClicked: screen.openNeighbour(screen.paper.next)
            }
        }
    }
}
