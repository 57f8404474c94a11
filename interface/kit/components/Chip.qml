import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A compact pill: a tag or a small action, with an optional leading icon.
T.AbstractButton {
    id: control

    property string iconName
    // The colour of the text and the icon.
    readonly property color ink: checked ? Tokens.textOnAccentSubtle : Tokens.textSecondary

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

    contentItem: Row {
        spacing: control.spacing
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: name !== ""
            width: Tokens.iconSizeSmall
            height: Tokens.iconSizeSmall
            name: control.checked ? "check" : control.iconName
            color: control.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.ink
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
