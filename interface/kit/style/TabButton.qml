import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// One tab of a TabBar.
T.TabButton {
    id: control

    readonly property color foreground: control.checked ? Tokens.textPrimary : Tokens.textSecondary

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
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    horizontalPadding: Tokens.space4
    spacing: Tokens.space2
    font.pixelSize: Tokens.textLabel
    font.weight: checked ? Tokens.weightSemiBold : Tokens.weightMedium
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.PageTab
    Accessible.name: text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: Row {
        spacing: control.spacing
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            name: control.icon.name
            color: control.foreground
            width: Tokens.iconSizeSmall
            height: Tokens.iconSizeSmall
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.foreground
        }
    }

    background: Item {
        implicitHeight: Tokens.controlHeightSmall
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        Rectangle {
            anchors.fill: parent
            radius: Tokens.radiusSmall
            color: Tokens.stateLayer
            opacity: !control.checked && control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: Tokens.radiusSmall
        }
    }
}
