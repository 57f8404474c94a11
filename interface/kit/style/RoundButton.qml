import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// A round icon button: `icon.name` names the icon; `text` is read by screen readers only.
T.RoundButton {
    id: control

    function activateByKey() {
        if (!enabled)
            return;
        if (checkable) {
            toggle();
            toggled();
        }
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    radius: Tokens.radiusFull
    focusPolicy: Qt.StrongFocus
    icon.width: Tokens.iconSize
    icon.height: Tokens.iconSize
    icon.color: highlighted ? Tokens.textOnAccent : Tokens.textSecondary

    Accessible.role: Accessible.Button
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: IconGlyph {
        implicitWidth: control.icon.width
        implicitHeight: control.icon.height
        name: control.icon.name
        color: control.icon.color
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight
        implicitHeight: Tokens.controlHeight
        radius: Math.min(width, height) / 2
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.highlighted ? (control.down ? Tokens.accentPressed : control.hovered ? Tokens.accentHover : Tokens.accent) : control.checked ? Tokens.accentSubtle : Tokens.transparent

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: !control.highlighted
            color: Tokens.stateLayer
            opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
