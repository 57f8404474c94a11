import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Backend
import Korvana.Account
import Korvana.Host
import Korvana.Frame

// Root of the main window's content: the providers' hosts, the start-up gates and, once they pass,
// the guarded interface with the optional update prompt over it. A control, so every control under it
// inherits the language's font when the language changes.
Control {
    id: root

    objectName: "korvanaRoot"
    focus: true
    font: LanguageStore.textFont

    property real lastMaintenanceCheck: 0

    // The kit follows the user's theme and language.
    Binding {
        target: Tokens
        property: "dark"
        value: ThemeStore.dark
    }

    Binding {
        target: Tokens
        property: "language"
        value: LanguageStore.language
    }

    Binding {
        target: Tokens
        property: "textFont"
        value: LanguageStore.textFont
    }

    RootFrameLogic {
        id: rootLogic

        objectName: "rootFrame"
        updaterStatus: DesktopUpdaterContext.status
        updaterMaintenance: DesktopUpdaterContext.isMaintenanceMode
        updaterRequired: DesktopUpdaterContext.isUpdateRequired
        loopbackPending: DesktopOAuthCallback.isPending
        windowWidth: root.width
    }

    Rectangle {
        anchors.fill: parent
        color: Tokens.background
    }

    SentryErrorBoundary {
        anchors.fill: parent
        focus: true

        content: Component {
            Loader {
                objectName: "gateLoader"
                focus: true
                sourceComponent: {
                    switch (rootLogic.gate) {
                    case "maintenance":
                        return maintenance;
                    case "force-update":
                        return forcedUpdate;
                    case "interface":
                        return guarded;
                    default:
                        return placeholder;
                    }
                }
            }
        }
    }

    Component {
        id: placeholder

        LoadingView {
        }
    }

    Component {
        id: maintenance

        MaintenanceScreen {
            lastCheck: root.lastMaintenanceCheck
            onCheckStarted: at => root.lastMaintenanceCheck = at
        }
    }

    Component {
        id: forcedUpdate

        ForceUpdateScreen {
            desktop: rootLogic.forcedUpdateIsDesktop
        }
    }

    Component {
        id: guarded

        GuardedInterface {
            frame: rootLogic
        }
    }

    UpdatePrompt {
        visible: rootLogic.gate === "interface"
    }

    ToastHost {
    }

    MessageBoxHost {
    }

    // Sign-in links the program was started with, and those that reach it later.
    Connections {
        target: DeepLinks

        function onNewUrl(urls) {
            rootLogic.completeSignInLinks(urls);
        }
    }

    Component.onCompleted: {
        DesktopOAuthCallback.start();
        rootLogic.completeSignInLinks(DeepLinks.current);
    }
}
