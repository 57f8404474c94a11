import QtQuick

// Root of the window's content; shows a loading placeholder until the frame takes over.
Item {
    id: root

    Rectangle {
        anchors.fill: parent
        color: "#f7f8fa"

        Text {
            anchors.centerIn: parent
            text: "Korvana"
            font.pixelSize: 28
            color: "#1f2937"
        }
    }
}
