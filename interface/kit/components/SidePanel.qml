import QtQuick
import Korvana.Style

// A panel that slides in from the window's end edge, with a title and a close button.
Drawer {
    id: control

    property string title
    default property alias body: bodyColumn.data

    edge: Qt.RightEdge
    width: Math.min(Tokens.sidePanelWidth, parent ? parent.width : Tokens.sidePanelWidth)
    height: parent ? parent.height : 0
    padding: Tokens.space5
    topPadding: Tokens.space5
    modal: true

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: control.title
        spacing: Tokens.space4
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
}
