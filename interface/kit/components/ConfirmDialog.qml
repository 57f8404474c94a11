import QtQuick
import Korvana.Style

// Asks before an action: a title, a message, "Cancel" and the confirming button. `destructive`
// makes the confirming button red; `busy` keeps the dialog open with a spinner while the work runs.
Dialog {
    id: control

    property string message
    property string confirmText: KitText.confirm
    property string cancelText: KitText.cancel
    property bool destructive: false
    property bool busy: false

    signal confirmed
    signal cancelled

    anchors.centerIn: parent
    width: Math.min(Tokens.dialogMaxWidth, parent ? parent.width - 2 * Tokens.space8 : Tokens.dialogMaxWidth)
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    onRejected: cancelled()

    Text {
        width: parent ? parent.width : 0
        text: control.message
        font.pixelSize: Tokens.textBody
        color: Tokens.textSecondary
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: Tokens.lineHeightBody
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: Tokens.space2
        padding: Tokens.space6
        topPadding: Tokens.space2

        ActionButton {
            objectName: "confirmButton"
            variant: control.destructive ? "danger" : "primary"
            text: control.confirmText
            busy: control.busy
            onClicked: control.confirmed()
        }
        ActionButton {
            objectName: "cancelButton"
            variant: "secondary"
            text: control.cancelText
            enabled: !control.busy
            onClicked: control.reject()
        }
    }
}
