import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The desktop sidebar: logo, the four primary destinations, the version and the collapse toggle.
Rectangle {
    id: bar

    objectName: "sidebar"
    color: Tokens.surface

    property RootFrameLogic frame
    readonly property bool collapsed: SidebarState.collapsed

    Accessible.role: Accessible.Pane
    Accessible.name: "Sidebar"

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Tokens.borderWidth
        color: Tokens.border
    }

    Column {
        id: top

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Tokens.space3
        spacing: Tokens.space1

        Row {
            spacing: Tokens.space3
            height: Tokens.controlHeightLarge

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Tokens.iconSizeLarge
                height: Tokens.iconSizeLarge
                radius: Tokens.radiusMedium
                color: Tokens.accent

                Label {
                    anchors.centerIn: parent
                    text: "K"
                    color: Tokens.textOnAccent
                    font.pixelSize: Tokens.textTitle
                    font.weight: Tokens.weightBold
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                visible: !bar.collapsed

                Label {
                    text: "Korvana"
                    font.pixelSize: Tokens.textBodyLarge
                    font.weight: Tokens.weightBold
                }

                Label {
                    text: "Rezevar Evaz Evur"
                    color: Tokens.textMuted
                    font.pixelSize: Tokens.textCaption
                }
            }
        }

        Item {
            width: 1
            height: Tokens.space4
        }

        Repeater {
            model: bar.frame.destinations

            delegate: ItemDelegate {
                id: item

                required property var modelData
                readonly property bool active: Router.currentPath !== "" && bar.frame.isActive(modelData.path)
                readonly property string title: I18n.nepali ? modelData.titleNp : modelData.titleEn

                objectName: "nav-" + modelData.key
                width: top.width
                height: Tokens.controlHeightLarge
                highlighted: active
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Link
                Accessible.name: title
                ToolTip.visible: bar.collapsed && (hovered || visualFocus)
                ToolTip.text: title
                onClicked: bar.frame.select(modelData.path)

                contentItem: Row {
                    spacing: Tokens.space3

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: item.modelData.icon
                        color: item.active ? Tokens.accentText : Tokens.textSecondary
                    }

                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !bar.collapsed
                        text: item.title
                        color: item.active ? Tokens.accentText : Tokens.textPrimary
                        font.weight: item.active ? Tokens.weightSemiBold : Tokens.weightRegular
                    }

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: item.active && !bar.collapsed
                        width: Tokens.space2
                        height: Tokens.space2
                        radius: Tokens.radiusFull
                        color: Tokens.accent
                    }
                }
            }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Tokens.space3
        spacing: Tokens.space2

        Label {
            visible: !bar.collapsed
            width: parent.width
            text: "Desktop Web Edition v" + Qt.application.version
            color: Tokens.textMuted
            font.pixelSize: Tokens.textCaption
        }

        IconButton {
            objectName: "sidebarToggle"
            iconName: bar.collapsed ? "chevron-right" : "chevron-left"
            label: SidebarState.toggleLabel
            Accessible.name: SidebarState.toggleLabel
            onClicked: SidebarState.toggle()
        }
    }
}
