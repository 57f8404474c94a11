import QtQuick

// A titled white card of the gallery.
Rectangle {
    id: root

    property string title
    default property alias content: body.data

    width: parent ? parent.width : 600
    height: body.height + 48
    radius: 12
    color: "white"
    border.color: "#e5e7eb"

    Text {
        x: 16
        y: 10
        text: root.title
        color: "#6b7280"
        font.pixelSize: 12
        font.bold: true
    }

    Column {
        id: body

        x: 16
        y: 32
        width: root.width - 32
    }
}
