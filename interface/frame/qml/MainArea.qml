import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The main area: the sidebar on wide windows (the tab bar below 768), around the current screen.
// Screens are found in ScreenSources by the router's route; an address without one shows the
// not-found screen.
Item {
    id: area

    objectName: "mainArea"

    property RootFrameLogic frame

    Shortcut {
        sequence: "Ctrl+B"
        context: Qt.WindowShortcut
        enabled: area.frame.showSidebar
        onActivated: SidebarState.toggle()
    }

    NavSidebar {
        id: sidebar

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        visible: area.frame.showSidebar
        width: area.frame.showSidebar ? area.frame.sidebarWidth : 0
        frame: area.frame
    }

    Loader {
        id: content

        objectName: "screenLoader"
        anchors.top: parent.top
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.bottom: tabBar.visible ? tabBar.top : parent.bottom
        focus: true

        readonly property string screenSource: Router.notFound ? "" : ScreenSources.source(Router.screen)

        source: screenSource !== "" ? screenSource : "qrc:/qt/qml/Korvana/Frame/NotFoundScreen.qml"
    }

    BottomTabBar {
        id: tabBar

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: area.frame.showTabBar
        frame: area.frame
    }
}
