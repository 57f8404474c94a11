import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A modal sheet: it rises from the bottom edge when the window is narrower than
// Tokens.sheetBreakpoint, and is a centred dialog otherwise.
T.Popup {
    id: control

    property string title
    property real hostWidth: parent ? parent.width : 0
    property real hostHeight: parent ? parent.height : 0
    readonly property string mode: hostWidth < Tokens.sheetBreakpoint ? "bottom" : "dialog"
    default property alias body: bodyColumn.data

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    width: mode === "bottom" ? hostWidth : Math.min(Tokens.sheetMaxWidth, hostWidth - 2 * Tokens.space8)
    height: Math.min(implicitHeight, hostHeight - (mode === "bottom" ? Tokens.space12 : 2 * Tokens.space8))
    x: (hostWidth - width) / 2
    y: mode === "bottom" ? hostHeight - height : (hostHeight - height) / 2

    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: Tokens.space6
    topPadding: mode === "bottom" ? Tokens.space3 : Tokens.space6

    enter: Transition {
        NumberAnimation {
            property: control.mode === "bottom" ? "y" : "opacity"
            from: control.mode === "bottom" ? control.hostHeight : 0
            to: control.mode === "bottom" ? control.hostHeight - control.height : 1
            duration: Tokens.durationNormal
            easing.type: Tokens.easingEmphasized
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Tokens.durationFast
        }
    }

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: control.title
        spacing: Tokens.space4
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: control.mode === "bottom"
            width: Tokens.space10
            height: Tokens.space1
            radius: height / 2
            color: Tokens.borderStrong
        }
        Item {
            width: parent.width
            implicitHeight: Math.max(titleText.implicitHeight, closeButton.implicitHeight)
            Text {
                id: titleText
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: control.title
                font.pixelSize: Tokens.textTitle
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                elide: Text.ElideRight
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightHeading
            }
            IconButton {
                id: closeButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "x"
                label: KitText.close
                onClicked: control.close()
            }
        }
        Column {
            id: bodyColumn
            width: parent.width
            spacing: Tokens.space3
        }
    }

    background: Rectangle {
        radius: Tokens.radiusXLarge
        color: Tokens.surfaceRaised
        Shadow {
            level: 3
            radius: parent.radius
        }
        // The bottom sheet's lower corners sit on the window edge: square them off.
        Rectangle {
            visible: control.mode === "bottom"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    T.Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
}
