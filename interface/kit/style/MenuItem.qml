import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// One entry of a Menu (or of a ComboBox list).
T.MenuItem {
    id: control

    readonly property color foreground: !control.enabled ? Tokens.textDisabled : control.checked ? Tokens.accentText : Tokens.textPrimary

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    horizontalPadding: Tokens.space3
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody

    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    Keys.onReturnPressed: triggered()
    Keys.onEnterPressed: triggered()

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
            width: control.availableWidth - (control.checked ? Tokens.iconSize + control.spacing : 0) - (control.icon.name !== "" ? Tokens.iconSize + control.spacing : 0)
            text: control.text
            font: control.font
            elide: Text.ElideRight
            color: control.foreground
        }
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.checked
            name: "check"
            color: Tokens.accentText
            width: Tokens.iconSize
            height: Tokens.iconSize
        }
    }

    background: Rectangle {
        implicitWidth: Tokens.menuMinWidth
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusSmall
        color: Tokens.stateLayer
        opacity: control.down ? Tokens.pressedOpacity : control.highlighted || control.hovered ? Tokens.hoverOpacity : 0
    }
}
