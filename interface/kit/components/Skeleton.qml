import QtQuick
import Korvana.Style

// A placeholder of content still loading: a block, or `lines` text lines (the last one shorter),
// pulsing softly.
Item {
    id: root

    property int lines: 0
    property real radius: Tokens.radiusSmall

    implicitWidth: Tokens.controlHeight * 6
    implicitHeight: lines > 0 ? lines * Tokens.skeletonLine + (lines - 1) * Tokens.space2 : Tokens.controlHeight

    Accessible.role: Accessible.Animation
    Accessible.name: KitText.loading

    SequentialAnimation {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation {
            target: root
            property: "opacity"
            from: 1
            to: 0.55
            duration: Tokens.skeletonPulse
            easing.type: Easing.InOutSine
        }
        NumberAnimation {
            target: root
            property: "opacity"
            from: 0.55
            to: 1
            duration: Tokens.skeletonPulse
            easing.type: Easing.InOutSine
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.lines === 0
        radius: root.radius
        color: Tokens.skeleton
    }
    Column {
        anchors.fill: parent
        visible: root.lines > 0
        spacing: Tokens.space2
        Repeater {
            model: Math.max(0, root.lines - 1)
            Rectangle {
                width: parent.width
                height: Tokens.skeletonLine
                radius: height / 2
                color: Tokens.skeleton
            }
        }
        // The last line is shorter when there are several.
        Rectangle {
            width: root.lines > 1 ? parent.width * 0.6 : parent.width
            height: Tokens.skeletonLine
            radius: height / 2
            color: Tokens.skeleton
        }
    }
}
