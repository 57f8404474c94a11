import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Frame

// An update is required before the program may be used. On the desktop the installer is downloaded
// and run; there is no way past this screen.
Rectangle {
    id: screen

    objectName: "forceUpdateScreen"
    color: Tokens.background
    focus: true

    property bool desktop: true
    readonly property bool installing: DesktopUpdaterContext.status === "downloading" || DesktopUpdaterContext.status === "installing"
    readonly property var progress: DesktopUpdaterContext.progress
    readonly property var error: DesktopUpdaterContext.error

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        spacing: Tokens.space4

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Korvana"
            font.pixelSize: Tokens.textHeadline
            font.weight: Tokens.weightBold
            color: Tokens.accentText
        }

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "chevron-up"
            size: Tokens.iconSizeLarge
            color: Tokens.accent
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "A Better Experience Awaits"
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightBold
            Accessible.role: Accessible.Heading
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.textSecondary
            text: "We’ve made exciting improvements and fixed bugs to make the app smoother for you."
        }

        ProgressMeter {
            width: parent.width
            visible: screen.progress !== undefined && screen.progress !== null
            value: visible ? screen.progress / 100 : 0
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: screen.error !== undefined && screen.error !== null && String(screen.error) !== ""
            color: Tokens.danger
            text: visible ? String(screen.error) : ""
        }

        ActionButton {
            objectName: "forceUpdateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.desktop ? "Download and install" : "Update to Continue"
            busy: screen.desktop && screen.installing
            enabled: !(screen.desktop && screen.installing)
            focus: true
            Accessible.name: text
            onClicked: {
                if (screen.desktop)
                    DesktopUpdaterContext.startInstall();
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.textMuted
            font.pixelSize: Tokens.textCaption
            text: screen.desktop ? "The desktop installer will be downloaded and installed." : "You'll be redirected to your device's app store."
        }
    }
}
