import QtQuick
import QtQuick.Templates as T

// An on/off switch: a pill track with a sliding knob.
T.Switch {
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
        implicitWidth: Tokens.switchWidth
        implicitHeight: Tokens.switchHeight
        radius: height / 2
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.checked ? Tokens.accent : Tokens.controlOutline

        Behavior on color  {
            ColorAnimation {
                duration: Tokens.durationFast
            }
        }

        Rectangle {
            x: control.checked ? parent.width - width - Tokens.space1 / 2 : Tokens.space1 / 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - Tokens.space1
            height: width
            radius: width / 2
            color: control.checked ? Tokens.textOnAccent : Tokens.surface

            Behavior on x  {
                enabled: !control.pressed
                NumberAnimation {
                    duration: Tokens.durationFast
                    easing.type: Tokens.easingStandard
                }
            }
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
    }
}
