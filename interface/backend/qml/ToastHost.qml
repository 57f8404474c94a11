import QtQuick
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
        anchors.margins: 16
        spacing: 8
        width: Math.min(360, host.width - 32)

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
                height: body.implicitHeight + 24
                radius: 8
                color: toast.kind === "success" ? "#1f7a4d" : toast.kind === "offline" ? "#5a5f6b" : "#b3261e"
                opacity: 0.96

                Column {
                    id: body

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    spacing: 2

                    Label {
                        width: parent.width
                        text: toast.title
                        color: "white"
                        font.bold: true
                        wrapMode: Text.Wrap
                    }

                    Label {
                        width: parent.width
                        text: toast.text
                        color: "white"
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
