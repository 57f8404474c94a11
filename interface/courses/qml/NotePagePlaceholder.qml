import QtQuick
import Korvana.Style
import Korvana.Courses

// Stand-in lines of a page while it loads.
Rectangle {
    id: root

    property var colors: ({})
    property real topPadding: 0

    color: colors.paper

    Column {
        x: 24
        y: root.topPadding + 28
        width: Math.min(root.width - 48, 952)
        spacing: Tokens.space3

        Rectangle {
            width: parent.width * 0.55
            height: 22
            radius: 6
            color: root.colors.border
        }

        Repeater {
            model: [1, 0.94, 0.98, 0.7, 0, 1, 0.9, 0.6]

            delegate: Rectangle {
                required property real modelData

                width: parent.width * modelData
                height: modelData > 0 ? 12 : 6
                radius: 4
                color: root.colors.border
                opacity: modelData > 0 ? 0.8 : 0
            }
        }
    }

    SequentialAnimation on opacity  {
        running: root.visible
        loops: Animation.Infinite

        NumberAnimation {
            from: 1
            to: 0.55
            duration: 700
        }

        NumberAnimation {
            from: 0.55
            to: 1
            duration: 700
        }
    }
}
