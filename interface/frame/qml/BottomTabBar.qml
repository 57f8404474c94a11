import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The tab bar of narrow windows: the four primary destinations.
Rectangle {
    id: bar

    objectName: "tabBar"
    height: frame ? frame.tabBarHeight : 0
    color: Tokens.surface

    property RootFrameLogic frame

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Tokens.borderWidth
        color: Tokens.border
    }

    Row {
        anchors.fill: parent

        Repeater {
            model: bar.frame.destinations

            delegate: ItemDelegate {
                id: tab

                required property var modelData
                readonly property bool active: Router.currentPath !== "" && bar.frame.isActive(modelData.path)
                readonly property string title: I18n.nepali ? modelData.titleNp : modelData.titleEn

                objectName: "tab-" + modelData.key
                width: bar.width / 4
                height: bar.height
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: title
                onClicked: bar.frame.select(modelData.path)

                contentItem: Column {
                    spacing: Tokens.space1

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.icon
                        size: Tokens.iconSizeSmall
                        color: tab.active ? Tokens.accentText : Tokens.textSecondary
                    }

                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.title
                        font.pixelSize: Tokens.textCaption
                        font.weight: Tokens.weightSemiBold
                        color: tab.active ? Tokens.accentText : Tokens.textSecondary
                    }
                }
            }
        }
    }
}
