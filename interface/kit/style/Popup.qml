import QtQuick
import QtQuick.Templates as T

// A raised surface over a dimmed window when modal.
T.Popup {
    id: control

    font: Tokens.textFont

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: Tokens.space4

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0.0
            to: 1.0
            duration: Tokens.durationFast
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1.0
            to: 0.0
            duration: Tokens.durationFast
        }
    }

    background: Rectangle {
        radius: Tokens.radiusLarge
        color: Tokens.surfaceRaised
        border.width: Tokens.borderWidth
        border.color: Tokens.border
        Shadow {
            level: 3
            radius: parent.radius
        }
    }

    T.Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
    T.Overlay.modeless: Rectangle {
        color: Tokens.transparent
    }
}
