import QtQuick
import QtQuick.Templates as T

// A raised menu.
T.Menu {
    id: control

    font: Tokens.textFont

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: Tokens.space1
    overlap: Tokens.space1

    delegate: MenuItem {
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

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
        implicitWidth: Tokens.menuMinWidth
        radius: Tokens.radiusMedium
        color: Tokens.surfaceRaised
        border.width: Tokens.borderWidth
        border.color: Tokens.border
        Shadow {
            level: 2
            radius: parent.radius
        }
    }
}
