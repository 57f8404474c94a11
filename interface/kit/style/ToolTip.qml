import QtQuick
import QtQuick.Templates as T

// A small dark tip above the control.
T.ToolTip {
    id: control

    font: Tokens.textFont

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - Tokens.space1
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: Tokens.space2
    padding: Tokens.space1
    horizontalPadding: Tokens.space2
    delay: Tokens.durationSlow * 2
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font.pixelSize: Tokens.textCaption
        wrapMode: Text.Wrap
        color: Tokens.textOnToast
    }

    background: Rectangle {
        radius: Tokens.radiusSmall
        color: Tokens.toastBackground
    }
}
