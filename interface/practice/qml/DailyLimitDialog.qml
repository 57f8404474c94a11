import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// The daily limit dialog over a dimmed backdrop. "Got it", a press on the backdrop and Esc all run
// the caller's close action (closeRequested). {time} is computed when the dialog is drawn.
Dialog {
    id: dialog

    property var quota
    // The presenter's dialog texts, read as a plain object.
    readonly property var texts: presenter.dialog

    signal closeRequested

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Tokens.dialogMaxWidth, (parent ? parent.width : Tokens.dialogMaxWidth) - 2 * Tokens.space6)
    closePolicy: Popup.NoAutoClose
    focus: true
    onOpened: gotIt.forceActiveFocus()

    QuotaPresenter {
        id: presenter
        quota: dialog.quota
    }

    Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
    // A press on the dimmed backdrop asks to close. The overlay takes presses on a modal popup's
    // backdrop itself, so a handler inside the backdrop would never see them.
    Overlay.onReleased: if (dialog.opened)
        dialog.closeRequested()

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: Tokens.space3
        Keys.onEscapePressed: dialog.closeRequested()
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            color: Tokens.danger
            size: Tokens.iconSizeLarge
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.texts.title
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
        }
        Label {
            visible: (dialog.texts.playedLine || "").length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.texts.playedLine || ""
            color: Tokens.textSecondary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.texts.message
        }
        ActionButton {
            id: gotIt
            objectName: "dailyLimitGotIt"
            Layout.alignment: Qt.AlignHCenter
            text: dialog.texts.button
            onClicked: dialog.closeRequested()
            Keys.onEscapePressed: dialog.closeRequested()
        }
    }
}
