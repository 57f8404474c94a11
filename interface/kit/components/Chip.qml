import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A compact pill: a tag or a small action, with an optional leading icon.
T.AbstractButton {
    id: control

    property string iconName

    function activateByKey() {
        if (!enabled)
            return;
        if (checkable) {
            toggle();
            toggled();
        }
        clicked();
    }

    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space1
    horizontalPadding: Tokens.space3
    spacing: Tokens.space1 + Tokens.space1 / 2
    font.pixelSize: Tokens.textLabel
    font.weight: Tokens.weightMedium

    Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: text
    Accessible.checkable: checkable
    Accessible.checked: checked

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    contentItem: Row {
        spacing: control.spacing
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: name !== ""
            width: Tokens.iconSizeSmall
            height: Tokens.iconSizeSmall
            name: control.checked ? "check" : control.iconName
            color: label.color
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.checked ? Tokens.textOnAccentSubtle : Tokens.textSecondary
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.chipHeight
        radius: height / 2
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.checked ? Tokens.accentSubtle : Tokens.surface
        border.width: Tokens.borderWidth
        border.color: control.checked ? Tokens.accent : Tokens.borderStrong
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
