import QtQuick
import QtQuick.Templates as T

// A radio button: a ring that gains an accent dot when chosen.
T.RadioButton {
    id: control

    function activateByKey() {
        if (!enabled)
            return;
        if (!checked) {
            checked = true;
            toggled();
        }
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: Tokens.space1
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.RadioButton
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    indicator: Rectangle {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: Tokens.indicatorSize
        implicitHeight: Tokens.indicatorSize
        radius: width / 2
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: Tokens.surface
        border.width: Tokens.strokeWidth
        border.color: control.checked || control.hovered ? Tokens.accent : Tokens.controlOutline

        Rectangle {
            anchors.centerIn: parent
            width: parent.width / 2
            height: width
            radius: width / 2
            color: Tokens.accent
            visible: control.checked
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? Tokens.textPrimary : Tokens.textDisabled
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: Tokens.lineHeightBody
        topPadding: Tokens.halfLeading(font.pixelSize, lineHeight)
    }
}
