import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The course information sheet (/courses/[id]/course-info): the title and subtitle, the course's
// video, note and question counts, its description, what it includes and what it teaches. Nothing
// until the course is in the course store; the close button goes back.
PageScaffold {
    id: screen

    objectName: "courseInfoScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})
    readonly property var course: entry.status === "success" ? entry.data : null
    readonly property var info: course && I18n.revision >= 0 ? PaperContent.courseInfo(course, paperData.stats && paperData.stats.isSuccess ? paperData.stats.data : ({}), I18n.language) : ({})

    title: I18n.t("papers.info.title")
    canGoBack: true
    onBackRequested: Router.backOr("/courses/" + courseId)

    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)

    PaperScreenData {
        id: paperData

        wantsStats: true
        courseId: screen.courseId
    }

    StateView {
        anchors.fill: parent
        visible: screen.entry.status === "error"
        status: "error"
        errorTitle: I18n.t("papers.course.unable")
        errorMessage: screen.entry.error || ""
        onRetryRequested: CourseStore.refresh(screen.courseId)
    }

    Flickable {
        objectName: "courseInfoContent"
        anchors.fill: parent
        visible: screen.course !== null
        contentHeight: column.implicitHeight + Tokens.space8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column

            x: Math.max(Tokens.space4, (parent.width - width) / 2)
            width: Math.min(Tokens.contentMaxWidth, screen.width - 2 * Tokens.space4)
            topPadding: Tokens.space4
            spacing: Tokens.space4

            Column {
                width: parent.width
                spacing: Tokens.space1
                Text {
                    objectName: "infoTitle"
                    width: parent.width
                    text: screen.info.title || ""
                    font.pixelSize: Tokens.textHeadline
                    font.weight: Tokens.weightBold
                    color: Tokens.textPrimary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: screen.info.subtitle || ""
                    font.pixelSize: Tokens.textBody
                    color: Tokens.textSecondary
                    wrapMode: Text.Wrap
                }
            }

            Card {
                objectName: "infoCounts"
                width: parent.width
                visible: (screen.info.counts || []).length > 0
                title: I18n.t("papers.info.content")
                Row {
                    spacing: Tokens.space8
                    Repeater {
                        model: screen.info.counts || []
                        delegate: Column {
                            required property var modelData
                            spacing: Tokens.space1
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.value + " " + modelData.label
                            Text {
                                text: modelData.value
                                font.pixelSize: Tokens.textTitle
                                font.weight: Tokens.weightBold
                                color: Tokens.accentText
                            }
                            Text {
                                text: modelData.label
                                font.pixelSize: Tokens.textLabel
                                color: Tokens.textSecondary
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "infoDescription"
                width: parent.width
                visible: (screen.info.description || "") !== ""
                title: I18n.t("papers.info.description")
                Text {
                    width: parent.width
                    text: screen.info.description || ""
                    font.pixelSize: Tokens.textBody
                    color: Tokens.textPrimary
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: Tokens.lineHeightBody
                }
            }

            CourseInfoBullets {
                objectName: "infoIncludes"
                width: parent.width
                title: I18n.t("papers.info.includes")
                lines: screen.info.includes || []
            }

            CourseInfoBullets {
                objectName: "infoOutcomes"
                width: parent.width
                title: I18n.t("papers.info.outcomes")
                lines: screen.info.outcomes || []
            }
        }
    }
}
