import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// A check box: a rounded square that fills with the accent and shows a tick when checked.
T.CheckBox {
    id: control

    function activateByKey() {
        if (!enabled)
            return;
        toggle();
        toggled();
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: Tokens.space1
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    indicator: Rectangle {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: Tokens.indicatorSize
        implicitHeight: Tokens.indicatorSize
        radius: Tokens.radiusSmall
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.checkState !== Qt.Unchecked ? Tokens.accent : Tokens.surface
        border.width: control.checkState !== Qt.Unchecked ? 0 : Tokens.strokeWidth
        border.color: control.hovered ? Tokens.accent : Tokens.controlOutline

        IconGlyph {
            anchors.fill: parent
            anchors.margins: Tokens.space1 / 2
            visible: control.checkState !== Qt.Unchecked
            name: control.checkState === Qt.PartiallyChecked ? "minus" : "check"
            color: Tokens.textOnAccent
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
