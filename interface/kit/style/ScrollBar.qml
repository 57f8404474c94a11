import QtQuick
import QtQuick.Templates as T

// A slim scroll bar that shows while scrolling or hovered.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space1 / 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: Tokens.scrollBarWidth
        implicitHeight: Tokens.scrollBarWidth
        radius: width / 2
        color: control.pressed ? Tokens.textMuted : Tokens.controlOutline
        opacity: 0

        states: State {
            name: "active"
            when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
            PropertyChanges {
                control.contentItem.opacity: 0.75
            }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation {
                    duration: Tokens.durationSlow * 2
                }
                NumberAnimation {
                    target: control.contentItem
                    property: "opacity"
                    to: 0.0
                    duration: Tokens.durationNormal
                }
            }
        }
    }
}
