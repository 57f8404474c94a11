import QtQuick
import Korvana.Style as K
import Korvana.Courses

// Faint identification over study content. It takes no input: presses reach the page below.
Item {
    id: root

    property color color: K.Tokens.textMuted
    property string email
    property string phone
    // The application logo; the frame passes it in.
    property url logo

    enabled: false

    Column {
        anchors.centerIn: parent
        rotation: -24
        opacity: 0.1
        spacing: K.Tokens.space2

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: root.logo
            width: K.Tokens.space16 + K.Tokens.space2
            height: width
            fillMode: Image.PreserveAspectFit
            visible: root.logo.toString().length > 0 && status === Image.Ready
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Download KorVana App"
            color: root.color
            font.pixelSize: K.Tokens.textHeadline
            font.bold: true
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.email
            visible: text.length > 0
            color: root.color
            font.pixelSize: K.Tokens.textBody
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.phone
            visible: text.length > 0
            color: root.color
            font.pixelSize: K.Tokens.textBody
        }
    }
}
