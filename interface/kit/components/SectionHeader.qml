import QtQuick
import Korvana.Style

// The heading of a section, with an optional action ("See all") at its end.
Item {
    id: root

    property string title
    property string actionText

    signal actionTriggered

    implicitWidth: heading.implicitWidth + (action.visible ? action.implicitWidth + Tokens.space4 : 0)
    implicitHeight: Math.max(heading.implicitHeight, action.visible ? action.implicitHeight : 0)

    Text {
        id: heading
        anchors.left: parent.left
        anchors.right: action.visible ? action.left : parent.right
        anchors.rightMargin: action.visible ? Tokens.space4 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font.pixelSize: Tokens.textTitle
        font.weight: Tokens.weightSemiBold
        color: Tokens.textPrimary
        elide: Text.ElideRight
        lineHeightMode: Text.ProportionalHeight
        lineHeight: Tokens.lineHeightHeading
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Button {
        id: action
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.actionText !== ""
        variant: "ghost"
        text: root.actionText
        onClicked: root.actionTriggered()
    }
}
