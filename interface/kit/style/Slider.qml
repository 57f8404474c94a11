import QtQuick
import QtQuick.Templates as T

// A slider: accent fill up to a round handle.
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    padding: Tokens.space1
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Slider

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width) : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : control.visualPosition * (control.availableHeight - height))
        implicitWidth: Tokens.indicatorSize
        implicitHeight: Tokens.indicatorSize
        radius: width / 2
        color: Tokens.surface
        border.width: Tokens.strokeWidth
        border.color: Tokens.accent
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }

    background: Rectangle {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.horizontal ? Tokens.controlHeight * 5 : Tokens.progressHeight
        implicitHeight: control.horizontal ? Tokens.progressHeight : Tokens.controlHeight * 5
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight
        radius: Tokens.progressHeight / 2
        color: Tokens.surfaceMuted
        opacity: control.enabled ? 1 : Tokens.disabledOpacity

        Rectangle {
            y: control.horizontal ? 0 : control.visualPosition * parent.height
            width: control.horizontal ? control.position * parent.width : parent.width
            height: control.horizontal ? parent.height : control.position * parent.height
            radius: parent.radius
            color: Tokens.accent
        }
    }
}
