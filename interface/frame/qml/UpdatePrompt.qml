import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Frame

// The optional update offer over the interface: shown while an update is offered and either required
// or not dismissed.
Item {
    id: prompt

    anchors.fill: parent
    z: 900

    readonly property var offer: DesktopUpdaterContext.update
    readonly property bool offered: offer !== undefined && offer !== null && String(offer.version || "") !== ""
    readonly property bool shown: prompt.visible && offered && (DesktopUpdaterContext.isUpdateRequired || !DesktopUpdaterContext.isDismissed)

    Sheet {
        id: sheet

        objectName: "updatePrompt"
        parent: prompt
        title: "Desktop update available"
        visible: prompt.shown
        closePolicy: Popup.NoAutoClose

        Column {
            width: parent.width
            spacing: Tokens.space3

            Label {
                width: parent.width
                text: "Version " + (prompt.offered ? prompt.offer.version : "") + " is available. Download and install it now."
            }

            ProgressMeter {
                width: parent.width
                visible: DesktopUpdaterContext.progress !== undefined && DesktopUpdaterContext.progress !== null
                value: visible ? DesktopUpdaterContext.progress / 100 : 0
            }

            Label {
                width: parent.width
                visible: text !== ""
                color: Tokens.danger
                text: DesktopUpdaterContext.error ? String(DesktopUpdaterContext.error) : ""
            }

            Row {
                anchors.right: parent.right
                spacing: Tokens.space2

                ActionButton {
                    variant: "secondary"
                    text: "Later"
                    Accessible.name: text
                    onClicked: {
                        if (!DesktopUpdaterContext.isUpdateRequired)
                            DesktopUpdaterContext.dismiss();
                    }
                }

                ActionButton {
                    text: "Download and install"
                    busy: DesktopUpdaterContext.status === "downloading" || DesktopUpdaterContext.status === "installing"
                    Accessible.name: text
                    onClicked: DesktopUpdaterContext.startInstall()
                }
            }
        }
    }
}
