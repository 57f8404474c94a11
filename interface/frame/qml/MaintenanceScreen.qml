import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Frame

// The service is under maintenance. "Refresh" checks again, at most once a minute; a press inside the
// minute only shows the checking state for a moment.
Rectangle {
    id: screen

    objectName: "maintenanceScreen"
    color: Tokens.background
    focus: true

    property bool checking: DesktopUpdaterContext.status === "checking" || fakeCheck.running
    // When the last real check started; kept by the root, as a check replaces this screen for a while.
    property real lastCheck: 0

    signal checkStarted(real at)

    function refresh() {
        if (checking)
            return;
        const now = Date.now();
        if (lastCheck > 0 && now - lastCheck < 60000) {
            fakeCheck.start();
            return;
        }
        checkStarted(now);
        DesktopUpdaterContext.startCheck();
    }

    Timer {
        id: fakeCheck

        interval: 1500
    }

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
            name: "triangle-alert"
            size: Tokens.iconSizeLarge
            color: Tokens.warning
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Under Maintenance"
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightBold
            Accessible.role: Accessible.Heading
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.textSecondary
            text: "We're currently improving the app to serve you better. We'll be back shortly!"
        }

        ActionButton {
            id: refreshButton

            objectName: "maintenanceRefresh"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.checking ? "Checking..." : "Refresh"
            iconName: "refresh-cw"
            enabled: !screen.checking
            focus: true
            Accessible.name: text
            onClicked: screen.refresh()
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.textMuted
            font.pixelSize: Tokens.textCaption
            text: screen.checking ? "Establishing a secure connection to the server…" : "Please tap refresh to check if the service is available."
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.textMuted
            font.pixelSize: Tokens.textCaption
            visible: text !== ""
            text: screen.checking ? "" : "यस प्रक्रियामा अधिकतम २४ घण्टा लाग्न सक्छ।"
        }
    }
}
