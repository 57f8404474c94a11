import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Account

// The main area: the sidebar on wide windows (the tab bar below 768), around the current screen.
// The router's screen table names the file of each screen; an address without one shows the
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

    // Signing out until the settings screen offers its "Logout" entry: the same confirmation.
    Shortcut {
        sequence: "Ctrl+Shift+L"
        context: Qt.WindowShortcut
        onActivated: logout.open()
    }

    LogoutConfirmationModal {
        id: logout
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

        source: Router.source !== "" ? Router.source : "qrc:/qt/qml/Korvana/Frame/NotFoundScreen.qml"
        onLoaded: area.frame.screenLoaded(Window.window, Router.currentPath)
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
