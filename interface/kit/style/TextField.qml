import QtQuick
import QtQuick.Templates as T

// A single-line field. `error` draws the danger outline (FormField adds the label and message).
T.TextField {
    id: control

    property bool error: false

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    leftPadding: Tokens.space3
    rightPadding: Tokens.space3
    font.pixelSize: Tokens.textBody
    color: Tokens.textPrimary
    selectionColor: Tokens.accent
    selectedTextColor: Tokens.textOnAccent
    placeholderTextColor: Tokens.textPlaceholder
    verticalAlignment: TextInput.AlignVCenter

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Text {
        x: control.leftPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height
        verticalAlignment: Text.AlignVCenter
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        elide: Text.ElideRight
        visible: !control.length && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight * 6
        implicitHeight: Tokens.controlHeight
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
