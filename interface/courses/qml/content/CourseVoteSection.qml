import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The vote section of a coming-soon course: every coming-soon course by votes with a bar, and the
// button that votes (or, after a confirmation, removes the vote) for this course.
Card {
    id: section

    property string courseId

    // Something to show: the list is loading or holds courses.
    readonly property bool wanted: logic.loading || logic.hasCourses

    objectName: "voteSection"
    visible: wanted
    title: I18n.t("papers.vote.heading")
    subtitle: I18n.t("papers.vote.text")

    CourseVoteLogic {
        id: logic

        courseId: section.courseId
        language: I18n.language
        onFailed: message => errorToast.show(message, "danger")
    }

    Skeleton {
        width: parent.width
        height: Tokens.controlHeightLarge
        visible: logic.loading
    }

    Repeater {
        model: logic.rows

        delegate: Column {
            required property var modelData

            width: parent ? parent.width : 0
            spacing: Tokens.space1
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + ", " + modelData.votes

            RowLayout {
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: modelData.title
                    font.pixelSize: Tokens.textBody
                    font.weight: modelData.current ? Tokens.weightSemiBold : Tokens.weightRegular
                    color: Tokens.textPrimary
                    elide: Text.ElideRight
                }
                Text {
                    text: modelData.votes + " " + I18n.t("papers.vote.votes")
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textSecondary
                }
            }
            Rectangle {
                width: parent.width
                height: Tokens.progressHeight
                radius: height / 2
                color: Tokens.surfaceMuted
                Rectangle {
                    width: parent.width * modelData.ratio
                    height: parent.height
                    radius: parent.radius
                    color: modelData.current ? Tokens.accent : Tokens.borderStrong
                }
            }
        }
    }

    ActionButton {
        objectName: "voteButton"
        visible: !logic.loading
        text: logic.voted ? I18n.t("papers.vote.voted") : I18n.t("papers.vote.vote")
        iconName: logic.voted ? "circle-check" : ""
        variant: logic.voted ? "secondary" : "primary"
        enabled: !logic.busy
        busy: logic.busy
        Accessible.name: text
        onClicked: {
            if (!logic.inList)
                return;
            if (logic.voted)
                confirm.open();
            else
                logic.toggle();
        }
    }

    ConfirmDialog {
        id: confirm

        objectName: "removeVoteDialog"
        parent: Overlay.overlay
        title: I18n.t("papers.vote.remove_title")
        message: I18n.t("papers.vote.remove_text")
        cancelText: I18n.t("papers.vote.cancel")
        confirmText: I18n.t("papers.vote.remove")
        destructive: true
        onConfirmed: {
            confirm.close();
            logic.toggle();
        }
    }

    Toast {
        id: errorToast

        implicitHeight: implicitContentHeight + topPadding + bottomPadding
    }
}
