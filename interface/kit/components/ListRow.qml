import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A row of a list: optional leading icon, a title with an optional subtitle, and trailing text
// and/or a chevron when the row leads somewhere.
T.ItemDelegate {
    id: control

    property string subtitle
    property string iconName
    property string trailingText
    property bool showChevron: false
    // Space before the leading icon (TreeRow indents by depth).
    property real indent: 0
    property alias leading: leadingSlot.data

    function activateByKey() {
        if (!enabled)
            return;
        clicked();
    }

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space2
    leftPadding: Tokens.space3 + indent
    rightPadding: Tokens.space3
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.ListItem
    Accessible.name: subtitle !== "" ? text + ", " + subtitle : text

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, Tokens.iconSizeLarge)
        implicitWidth: leadingSlot.width + texts.implicitWidth + trailing.implicitWidth + 2 * control.spacing

        Row {
            id: leadingSlot
            anchors.verticalCenter: parent.verticalCenter
            spacing: control.spacing
            Rectangle {
                visible: control.iconName !== ""
                width: Tokens.iconSizeLarge
                height: Tokens.iconSizeLarge
                radius: Tokens.radiusMedium
                color: Tokens.accentSubtle
                IconGlyph {
                    anchors.centerIn: parent
                    width: Tokens.iconSize
                    height: Tokens.iconSize
                    name: control.iconName
                    color: Tokens.accentText
                }
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            x: leadingSlot.width > 0 ? leadingSlot.width + control.spacing : 0
            width: parent.width - x - (trailing.width > 0 ? trailing.width + control.spacing : 0)
            spacing: Tokens.space1 / 2
            Text {
                width: parent.width
                text: control.text
                font: control.font
                color: control.enabled ? Tokens.textPrimary : Tokens.textDisabled
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: control.subtitle
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
                elide: Text.ElideRight
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: Tokens.space1
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: control.trailingText
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
            }
            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.showChevron
                width: Tokens.iconSize
                height: Tokens.iconSize
                name: control.mirrored ? "chevron-left" : "chevron-right"
                color: Tokens.textMuted
            }
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.rowHeight
        radius: Tokens.radiusMedium
        color: control.highlighted ? Tokens.accentSubtle : Tokens.transparent
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Tokens.stateLayer
            opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
