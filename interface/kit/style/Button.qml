import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// The house button. `variant`: "primary" (also when `highlighted`), "secondary" (default), "ghost"
// (also when `flat`) or "danger". A `busy` button shows a spinner and ignores presses and keys.
// `icon.name` names an icon of the embedded set.
T.Button {
    id: control

    property string variant: highlighted ? "primary" : (flat ? "ghost" : "secondary")
    property bool busy: false

    readonly property bool filled: variant === "primary" || variant === "danger"
    readonly property color foreground: variant === "primary" ? Tokens.textOnAccent : variant === "danger" ? Tokens.textOnDanger : variant === "ghost" ? Tokens.accentText : Tokens.textPrimary

    function activateByKey() {
        if (!enabled || busy)
            return;
        if (checkable) {
            toggle();
            toggled();
        }
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)

    padding: Tokens.space2
    horizontalPadding: Tokens.space4
    spacing: Tokens.space2
    font.pixelSize: Tokens.textBody
    font.weight: Tokens.weightSemiBold
    focusPolicy: Qt.StrongFocus

    icon.width: Tokens.iconSize
    icon.height: Tokens.iconSize
    icon.color: foreground

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: busy ? qsTr("Busy") : ""

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()
    Keys.onPressed: event => {
        event.accepted = control.busy && event.key === Qt.Key_Space;
    }
    Keys.onReleased: event => {
        event.accepted = control.busy && event.key === Qt.Key_Space;
    }

    contentItem: Item {
        implicitWidth: Math.max(children[0].implicitWidth, Tokens.iconSize)
        implicitHeight: Math.max(children[0].implicitHeight, Tokens.iconSize)

        Row {
            anchors.centerIn: parent
            spacing: control.spacing
            opacity: control.busy ? 0 : 1

            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.icon.name !== ""
                name: control.icon.name
                color: control.foreground
                width: control.icon.width
                height: control.icon.height
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text !== "" && control.display !== T.AbstractButton.IconOnly
                text: control.text
                font: control.font
                color: control.foreground
                elide: Text.ElideRight
            }
        }
        BusyIndicator {
            objectName: "buttonBusyIndicator"
            anchors.centerIn: parent
            width: Tokens.iconSize
            height: Tokens.iconSize
            running: control.busy
            visible: control.busy
            tint: control.foreground
        }
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight * 2
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusMedium
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: {
            switch (control.variant) {
            case "primary":
                return control.down ? Tokens.accentPressed : control.hovered ? Tokens.accentHover : Tokens.accent;
            case "danger":
                return control.down || control.hovered ? Tokens.dangerHover : Tokens.danger;
            case "ghost":
                return control.checked ? Tokens.accentSubtle : Tokens.transparent;
            default:
                return control.checked ? Tokens.accentSubtle : Tokens.surface;
            }
        }
        border.width: control.variant === "secondary" ? Tokens.borderWidth : 0
        border.color: Tokens.borderStrong

        Behavior on color  {
            ColorAnimation {
                duration: Tokens.durationFast
            }
        }

        // Hover and press veil for the unfilled variants.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: !control.filled
            color: Tokens.stateLayer
            opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }

    // A busy button takes no presses.
    MouseArea {
        anchors.fill: parent
        enabled: control.busy
        acceptedButtons: Qt.AllButtons
    }
}
