import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The course screen's past-question block: the collection's total (past questions and the papers'
// written questions), a chip per paper number, and "Explore Past Questions" to the hub. A placeholder
// while the counts or papers load; nothing when there are none.
Item {
    id: block

    property PaperScreenData store
    property string courseTitle
    property string courseId

    readonly property bool loading: !store || !store.counts || !store.papers || store.counts.isPending || store.papers.isPending
    readonly property var summary: store && store.counts && store.papers && (store.counts.status + store.papers.status) !== "" ? store.block() : ({})

    objectName: "pastQuestionsBlock"
    visible: loading || summary.visible === true
    implicitHeight: loading ? placeholder.height : card.implicitHeight

    Skeleton {
        id: placeholder

        width: parent.width
        height: Tokens.rowHeight * 2
        visible: block.loading
    }

    Card {
        id: card

        width: parent.width
        visible: !block.loading
        elevation: 2

        Badge {
            text: I18n.t("papers.block.very_important")
            tone: "warning"
        }
        Text {
            width: parent.width
            text: I18n.t("papers.block.collection")
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightBold
            color: Tokens.textPrimary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: I18n.t("papers.block.old_is_gold", {
                    "course": block.courseTitle
                })
            font.pixelSize: Tokens.textLabel
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
        }
        Row {
            spacing: Tokens.space2
            Text {
                objectName: "pastTotal"
                anchors.baseline: availableText.baseline
                text: block.summary.totalText || "0"
                font.pixelSize: Tokens.textHeadline
                font.weight: Tokens.weightBold
                color: Tokens.accentText
            }
            Text {
                id: availableText
                text: I18n.t("papers.block.available")
                font.pixelSize: Tokens.textBody
                color: Tokens.textSecondary
            }
        }
        Flow {
            width: parent.width
            spacing: Tokens.space2
            Repeater {
                model: block.summary.chips || []
                delegate: Badge {
                    required property string modelData
                    text: modelData
                    tone: "accent"
                }
            }
        }
        ActionButton {
            objectName: "explorePastQuestions"
            text: I18n.t("papers.block.explore")
            iconName: "arrow-right"
            Accessible.name: text
            onClicked: Router.push("/courses/" + block.courseId + "/past-questions")
        }
    }
}
