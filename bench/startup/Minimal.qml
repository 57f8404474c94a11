import QtQuick

Rectangle {
    color: "#f7f8fa"

    Text {
        anchors.centerIn: parent
        text: "Minimal"
        font.pixelSize: 32
    }
}
