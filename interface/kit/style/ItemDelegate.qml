import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// A row of a list: text (and an optional icon) with hover, press and current states.
T.ItemDelegate {
    id: control

    readonly property color foreground: !control.enabled ? Tokens.textDisabled : control.highlighted ? Tokens.textOnAccentSubtle : Tokens.textPrimary

    function activateByKey() {
        if (!enabled)
            return;
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    horizontalPadding: Tokens.space3
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.ListItem
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: Row {
        spacing: control.spacing
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            name: control.icon.name
            color: control.foreground
            width: Tokens.iconSize
            height: Tokens.iconSize
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - (control.icon.name !== "" ? Tokens.iconSize + control.spacing : 0)
            text: control.text
            font: control.font
            elide: Text.ElideRight
            color: control.foreground
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusMedium
        color: control.highlighted ? Tokens.accentSubtle : Tokens.transparent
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
