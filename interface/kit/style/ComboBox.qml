import QtQuick
import Korvana.Style
import QtQuick.Templates as T

// A drop-down choice in the field look; its list opens as a raised menu.
T.ComboBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: Tokens.space3
    rightPadding: Tokens.space3 + Tokens.iconSize + Tokens.space2
    font.pixelSize: Tokens.textBody

    Accessible.role: Accessible.ComboBox
    Accessible.name: displayText

    Keys.onReturnPressed: popup.visible ? popup.close() : popup.open()
    Keys.onEnterPressed: popup.visible ? popup.close() : popup.open()

    // The delegate reads the combo box it belongs to, as the Basic style's does.
    // qmllint disable unqualified
    delegate: MenuItem {
        required property var model
        required property int index
        width: ListView.view.width
        text: model[control.textRole]
        highlighted: control.highlightedIndex === index
        checked: control.currentIndex === index
        checkable: true
    }

    // qmllint enable unqualified
    indicator: IconGlyph {
        x: control.width - width - Tokens.space3
        y: (control.height - height) / 2
        width: Tokens.iconSize
        height: Tokens.iconSize
        name: "chevron-down"
        color: Tokens.textSecondary
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: Tokens.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: Tokens.controlHeight * 5
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusMedium
        opacity: control.enabled ? 1 : Tokens.disabledOpacity
        color: control.down ? Tokens.surfaceMuted : Tokens.surface
        border.width: Tokens.borderWidth
        border.color: control.hovered || control.popup.visible ? Tokens.controlOutline : Tokens.borderStrong
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }

    popup: T.Popup {
        y: control.height + Tokens.space1
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, Tokens.rowHeight * 6)
        padding: Tokens.space1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            // qmllint disable type
            model: control.delegateModel
            // qmllint enable type
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }

        background: Rectangle {
            radius: Tokens.radiusMedium
            color: Tokens.surfaceRaised
            border.width: Tokens.borderWidth
            border.color: Tokens.border
            Shadow {
                level: 2
                radius: parent.radius
            }
        }
    }
}
