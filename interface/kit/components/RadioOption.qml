import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A choice tile with a radio mark: one of its siblings is chosen.
T.AbstractButton {
    id: control

    property string description

    function activateByKey() {
        if (!enabled)
            return;
        if (!checked) {
            checked = true;
            toggled();
        }
        clicked();
    }

    checkable: true
    autoExclusive: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space4
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody

    Accessible.role: Accessible.RadioButton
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
            radius: width / 2
            color: Tokens.surface
            border.width: Tokens.strokeWidth
            border.color: control.checked ? Tokens.accent : Tokens.controlOutline
            Rectangle {
                anchors.centerIn: parent
                width: parent.width / 2
                height: width
                radius: width / 2
                visible: control.checked
                color: Tokens.accent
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
