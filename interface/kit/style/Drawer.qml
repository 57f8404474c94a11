import QtQuick
import QtQuick.Templates as T

// A panel sliding in from a window edge.
T.Drawer {
    id: control

    font: Tokens.textFont

    parent: T.Overlay.overlay
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    topPadding: edge === Qt.BottomEdge ? Tokens.space2 : 0
    bottomPadding: edge === Qt.TopEdge ? Tokens.space2 : 0

    enter: Transition {
        SmoothedAnimation {
            velocity: 5
        }
    }
    exit: Transition {
        SmoothedAnimation {
            velocity: 5
        }
    }

    background: Rectangle {
        color: Tokens.surfaceRaised
        Shadow {
            level: 3
            radius: 0
        }
    }

    T.Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
    T.Overlay.modeless: Rectangle {
        color: Tokens.transparent
    }
}
