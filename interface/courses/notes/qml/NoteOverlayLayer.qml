import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components

// Feedback of a jump between notes: the stage and its target while it runs, or the failure's message
// in an error card that a press dismisses (it also clears itself after 2,400 ms).
Item {
    id: layer

    property bool running: false
    property string stageText
    property string label
    property string failure

    signal dismissed

    implicitHeight: card.implicitHeight
    visible: running || failure !== ""

    Rectangle {
        id: card

        objectName: layer.failure !== "" ? "noteFailureCard" : "noteTransitionCard"
        width: parent.width
        implicitHeight: column.implicitHeight + 2 * Tokens.space3
        radius: Tokens.radiusMedium
        color: layer.failure !== "" ? Tokens.dangerSubtle : Tokens.surfaceRaised
        border.width: Tokens.borderWidth
        border.color: layer.failure !== "" ? Tokens.danger : Tokens.border
        activeFocusOnTab: layer.failure !== ""
        Accessible.role: layer.failure !== "" ? Accessible.Button : Accessible.StaticText
        Accessible.name: layer.failure !== "" ? layer.failure : layer.stageText + " " + layer.label
        Keys.onReturnPressed: layer.dismissed()
        Keys.onSpacePressed: layer.dismissed()

        Shadow {
            level: 2
            radius: parent.radius
        }

        Column {
            id: column

            x: Tokens.space4
            y: Tokens.space3
            width: parent.width - 2 * Tokens.space4
            spacing: Tokens.space1

            Row {
                spacing: Tokens.space2
                BusyIndicator {
                    visible: layer.running
                    width: Tokens.iconSize
                    height: Tokens.iconSize
                    running: visible
                }
                Icon {
                    visible: !layer.running
                    name: "circle-alert"
                    color: Tokens.danger
                }
                Text {
                    text: layer.running ? layer.stageText : layer.failure
                    color: layer.running ? Tokens.textPrimary : Tokens.textOnDangerSubtle
                    font.pixelSize: Tokens.textBody
                    font.weight: Tokens.weightMedium
                    width: column.width - Tokens.iconSize - Tokens.space2
                    wrapMode: Text.Wrap
                }
            }
            Text {
                visible: layer.running && layer.label !== ""
                width: parent.width
                text: layer.label
                color: Tokens.textSecondary
                font.pixelSize: Tokens.textLabel
                elide: Text.ElideRight
            }
        }

        FocusRing {
            visible: card.activeFocus
            ringRadius: card.radius
        }

        TapHandler {
            enabled: layer.failure !== ""
            onTapped: layer.dismissed()
        }
    }
}
