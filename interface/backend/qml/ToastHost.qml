import QtQuick
import Korvana.Style as K
import QtQuick.Controls
import Korvana.Backend

// Draws the toasts of the Toasts singleton, newest at the bottom, in the top-right corner.
Item {
    id: host

    anchors.fill: parent
    z: 1000

    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: K.Tokens.space4
        spacing: K.Tokens.space2
        width: Math.min(K.Tokens.toastMaxWidth, host.width - 2 * K.Tokens.space4)

        Repeater {
            model: Toasts

            delegate: Rectangle {
                id: toast

                required property int toastId
                required property string kind
                required property string title
                required property string text
                required property bool persistent

                width: parent ? parent.width : 0
                objectName: "toast-" + toast.kind
                // Warnings on the soft warning tone with its border; dangers and errors on the danger tone.
                readonly property bool warning: toast.kind === "warning"
                readonly property bool notice: toast.kind === "warning" || toast.kind === "danger"
                readonly property color foreground: toast.kind === "success" ? K.Tokens.textOnSuccess : toast.kind === "offline" ? K.Tokens.surface : toast.warning ? K.Tokens.textOnWarningSubtle : K.Tokens.textOnDanger

                height: body.implicitHeight + 2 * K.Tokens.space3
                radius: K.Tokens.radiusMedium
                color: toast.kind === "success" ? K.Tokens.success : toast.kind === "offline" ? K.Tokens.textMuted : toast.warning ? K.Tokens.warningSubtle : K.Tokens.danger
                border.width: toast.warning ? K.Tokens.borderWidth : 0
                border.color: K.Tokens.warning

                K.IconGlyph {
                    id: mark

                    visible: toast.notice
                    anchors.left: parent.left
                    anchors.leftMargin: K.Tokens.space3
                    anchors.verticalCenter: parent.verticalCenter
                    width: toast.notice ? K.Tokens.iconSize : 0
                    height: K.Tokens.iconSize
                    name: toast.warning ? "triangle-alert" : "circle-alert"
                    color: toast.foreground
                }

                Column {
                    id: body

                    anchors.left: mark.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: toast.notice ? K.Tokens.space2 : 0
                    anchors.rightMargin: K.Tokens.space3
                    spacing: K.Tokens.space1

                    Label {
                        width: parent.width
                        text: toast.title
                        color: toast.foreground
                        font.bold: true
                        wrapMode: Text.Wrap
                        visible: text.length > 0
                    }

                    Label {
                        width: parent.width
                        text: toast.text
                        color: toast.foreground
                        wrapMode: Text.Wrap
                        visible: text.length > 0
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: !toast.persistent
                    onClicked: Toasts.dismiss(toast.toastId)
                }
            }
        }
    }
}
