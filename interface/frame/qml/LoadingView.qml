import QtQuick

// Placeholder shown while the program starts: the product name over a spinning ring of dots.
Rectangle {
    id: loading

    objectName: "loadingView"
    color: "#f7f8fa"

    Column {
        anchors.centerIn: parent
        spacing: 24

        Text {
            objectName: "loadingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Qt.application.name
            font.pixelSize: 32
            font.bold: true
            color: "#1f2937"
        }

        Item {
            id: spinner

            objectName: "loadingSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40

            Repeater {
                model: 8

                Rectangle {
                    required property int index

                    x: spinner.width / 2 - width / 2 + Math.cos(index * Math.PI / 4) * 15
                    y: spinner.height / 2 - height / 2 + Math.sin(index * Math.PI / 4) * 15
                    width: 7
                    height: 7
                    radius: 3.5
                    color: "#2563eb"
                    opacity: 0.2 + index / 10
                }
            }

            NumberAnimation on rotation  {
                from: 0
                to: 360
                duration: 1200
                loops: Animation.Infinite
                running: loading.visible
            }
        }
    }
}
