import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A screen: a header with an optional back button, the title and actions at the end, over the
// page's content. Alt+Left and the back button ask to go back.
Page {
    id: root

    property bool canGoBack: false
    property string subtitle
    property alias actions: actionRow.data

    signal backRequested

    padding: Tokens.space6
    topPadding: Tokens.space2

    Accessible.role: Accessible.Pane
    Accessible.name: title

    Shortcut {
        sequence: "Alt+Left"
        enabled: root.canGoBack && root.visible
        onActivated: root.backRequested()
    }

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    header: T.Control {
        implicitHeight: Math.max(Tokens.controlHeightLarge, bar.implicitHeight) + 2 * Tokens.space3
        leftPadding: Tokens.space4
        rightPadding: Tokens.space4

        contentItem: Item {
            implicitHeight: bar.implicitHeight
            Row {
                id: bar
                anchors.left: parent.left
                anchors.right: actionRow.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: Tokens.space2

                IconButton {
                    id: backButton
                    objectName: "backButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.canGoBack
                    iconName: root.mirrored ? "arrow-right" : "arrow-left"
                    label: KitText.back
                    onClicked: root.backRequested()
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: bar.width - (backButton.visible ? backButton.width + bar.spacing : 0)
                    leftPadding: backButton.visible ? 0 : Tokens.space2
                    Text {
                        width: parent.width
                        text: root.title
                        font.pixelSize: Tokens.textHeadline
                        font.weight: Tokens.weightBold
                        color: Tokens.textPrimary
                        elide: Text.ElideRight
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: Tokens.lineHeightHeading
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: root.subtitle
                        font.pixelSize: Tokens.textLabel
                        color: Tokens.textMuted
                        elide: Text.ElideRight
                    }
                }
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: Tokens.space2
            }
        }
        background: Rectangle {
            color: Tokens.background
        }
    }
}
