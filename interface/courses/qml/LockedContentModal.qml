import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// "Access required": shown for any locked content of a course. "Unlock Now" leads to the course's
// checkout once the dialog has gone; Cancel, Escape or a press outside close it.
Dialog {
    id: modal

    property string courseId

    objectName: "lockedContentModal"
    anchors.centerIn: parent
    width: Math.min(Tokens.dialogMaxWidth, parent ? parent.width - 2 * Tokens.space8 : Tokens.dialogMaxWidth)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "Access required"

    // The checkout opens after the closing transition (120 ms) and two more frames.
    Timer {
        id: unlock

        interval: 120 + 2 * 17
        onTriggered: Router.push("/courses/" + modal.courseId + "/checkout")
    }

    Column {
        width: parent ? parent.width : 0
        spacing: Tokens.space4

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock"
            size: Tokens.iconSizeLarge
            color: Tokens.accent
        }

        Text {
            width: parent.width
            text: "This lesson is available to enrolled students. Your access will appear here once it is active."
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: Tokens.space2
        padding: Tokens.space6
        topPadding: Tokens.space2

        ActionButton {
            objectName: "unlockNowButton"
            text: "Unlock Now"
            enabled: modal.courseId !== ""
            onClicked: {
                modal.close();
                unlock.restart();
            }
        }

        ActionButton {
            objectName: "lockedCancelButton"
            variant: "secondary"
            text: "Cancel"
            onClicked: modal.close()
        }
    }
}
