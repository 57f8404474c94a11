import QtQuick
import QtQuick.Templates as T

// A thin rounded progress track; indeterminate progress slides a segment along it.
T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)

    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("Progress")

    contentItem: Item {
        implicitWidth: Tokens.controlHeight * 5
        implicitHeight: Tokens.progressHeight
        clip: true

        Rectangle {
            visible: !control.indeterminate
            width: control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: Tokens.accent
            Behavior on width  {
                NumberAnimation {
                    duration: Tokens.durationNormal
                    easing.type: Tokens.easingStandard
                }
            }
        }
        Rectangle {
            visible: control.indeterminate
            width: control.availableWidth / 3
            height: parent.height
            radius: height / 2
            color: Tokens.accent
            XAnimator on x  {
                from: -control.availableWidth / 3
                to: control.availableWidth
                duration: Tokens.durationSlow * 4
                loops: Animation.Infinite
                running: control.indeterminate && control.visible
            }
        }
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight * 5
        implicitHeight: Tokens.progressHeight
        y: (control.height - height) / 2
        height: Tokens.progressHeight
        radius: height / 2
        color: Tokens.surfaceMuted
    }
}
