import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A choice tile with a check box: a title, an optional description; several may be chosen.
T.AbstractButton {
    id: control

    property string description

    function activateByKey() {
        if (!enabled)
            return;
        toggle();
        toggled();
        clicked();
    }

    checkable: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space4
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.description: description
    Accessible.checkable: true
    Accessible.checked: checked

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: Row {
        spacing: control.spacing
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Tokens.indicatorSize
            height: Tokens.indicatorSize
            radius: Tokens.radiusSmall
            color: control.checked ? Tokens.accent : Tokens.surface
            border.width: control.checked ? 0 : Tokens.strokeWidth
            border.color: Tokens.controlOutline
            IconGlyph {
                anchors.fill: parent
                anchors.margins: Tokens.space1 / 2
                visible: control.checked
                name: "check"
                color: Tokens.textOnAccent
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - Tokens.indicatorSize - control.spacing
            spacing: Tokens.space1 / 2
            Text {
                width: parent.width
                text: control.text
                font: control.font
                color: Tokens.textPrimary
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightBody
                topPadding: Tokens.halfLeading(font.pixelSize, lineHeight)
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: control.description
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightBody
                topPadding: Tokens.halfLeading(font.pixelSize, lineHeight)
            }
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.rowHeight
        radius: Tokens.radiusLarge
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.checked ? Tokens.accentSubtle : Tokens.surface
        border.width: control.checked ? Tokens.strokeWidth : Tokens.borderWidth
        border.color: control.checked ? Tokens.accent : control.hovered ? Tokens.controlOutline : Tokens.borderStrong
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
