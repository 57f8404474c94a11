import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// A flat button for tool bars: an icon (`icon.name`) and/or a short text.
T.ToolButton {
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
    spacing: Tokens.space2
    focusPolicy: Qt.StrongFocus
    font.pixelSize: Tokens.textBody
    font.weight: Tokens.weightMedium
    icon.width: Tokens.iconSize
    icon.height: Tokens.iconSize
    icon.color: checked ? Tokens.accentText : Tokens.textSecondary

    Accessible.role: Accessible.Button
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: Row {
        spacing: control.spacing
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            name: control.icon.name
            color: control.icon.color
            width: control.icon.width
            height: control.icon.height
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== "" && control.display !== T.AbstractButton.IconOnly
            text: control.text
            font: control.font
            color: control.checked ? Tokens.accentText : Tokens.textPrimary
        }
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusMedium
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.checked ? Tokens.accentSubtle : Tokens.transparent

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Tokens.stateLayer
            opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
