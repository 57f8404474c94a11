import QtQuick
import QtQuick.Templates as T

// A multi-line field.
T.TextArea {
    id: control

    property bool error: false

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding, implicitBackgroundWidth + leftInset + rightInset)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding, implicitBackgroundHeight + topInset + bottomInset)
    padding: Tokens.space3
    font.pixelSize: Tokens.textBody
    color: Tokens.textPrimary
    selectionColor: Tokens.accent
    selectedTextColor: Tokens.textOnAccent
    placeholderTextColor: Tokens.textPlaceholder
    wrapMode: TextEdit.Wrap

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        wrapMode: Text.Wrap
        visible: !control.length
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight * 6
        implicitHeight: Tokens.controlHeight * 2
        radius: Tokens.radiusMedium
        color: control.enabled ? Tokens.surface : Tokens.surfaceMuted
        border.width: control.activeFocus ? Tokens.strokeWidth : Tokens.borderWidth
        border.color: control.error ? Tokens.danger : control.activeFocus ? Tokens.accent : control.hovered ? Tokens.controlOutline : Tokens.borderStrong
        FocusRing {
            visible: control.activeFocus && (control.focusReason === Qt.TabFocusReason || control.focusReason === Qt.BacktabFocusReason || control.focusReason === Qt.ShortcutFocusReason)
            ringRadius: parent.radius
        }
    }
}
