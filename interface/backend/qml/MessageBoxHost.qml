import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Backend

// The modal message box of the MessageBoxes singleton: a title, a text and its buttons.
Item {
    id: host

    anchors.fill: parent
    z: 1001

    Dialog {
        id: dialog

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, host.width - 48)
        modal: true
        visible: MessageBoxes.visible
        closePolicy: Popup.CloseOnEscape
        title: MessageBoxes.title
        onRejected: MessageBoxes.close()

        contentItem: Label {
            text: MessageBoxes.text
            wrapMode: Text.Wrap
        }

        footer: RowLayout {
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            Repeater {
                model: MessageBoxes.buttons

                delegate: Button {
                    required property int index
                    required property string modelData

                    text: modelData
                    Layout.bottomMargin: 12
                    Layout.rightMargin: index === MessageBoxes.buttons.length - 1 ? 12 : 0
                    onClicked: MessageBoxes.press(index)
                }
            }
        }
    }
}
