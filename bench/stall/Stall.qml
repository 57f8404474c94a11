import QtQuick

// A window that needs a frame every refresh: a spinning bar and a sliding dot.
Rectangle {
    color: "#f7f8fa"

    Rectangle {
        anchors.centerIn: parent
        width: 240
        height: 24
        radius: 12
        color: "#3b6ef5"
        RotationAnimation on rotation  {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }

    Rectangle {
        width: 32
        height: 32
        radius: 16
        y: parent.height - 64
        color: "#e5484d"
        NumberAnimation on x  {
            from: 16
            to: 560
            duration: 1500
            loops: Animation.Infinite
        }
    }
}
