import QtQuick
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components
import Korvana.Info

// `VideoPlacementCard`: the thumbnail (from the disk cache, decoded off the interface thread), the
// title and, unless compact, the description. Pressing or Enter/Space activates it.
T.AbstractButton {
    id: card

    property var video: ({})
    property bool compact: false

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: thumb.height + texts.implicitHeight + 2 * Tokens.space3

    Accessible.role: Accessible.Button
    Accessible.name: card.video.title || ""

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSpacePressed: clicked()

    // qmllint disable deferred-property-id
    background: Rectangle {
        radius: Tokens.radiusLarge
        color: card.down ? Tokens.surfaceMuted : (card.hovered ? Tokens.surfaceHover : Tokens.surface)
        border.width: Tokens.borderWidth
        border.color: Tokens.border

        FocusRing {
            visible: card.visualFocus
            ringRadius: parent.radius
        }
    }

    contentItem: Item {
        Rectangle {
            id: thumb

            width: parent.width
            height: Math.round(width * 9 / 16)
            radius: Tokens.radiusLarge
            clip: true
            color: Tokens.surfaceMuted

            Image {
                id: picture

                objectName: "videoThumbnail"
                anchors.fill: parent
                source: ThumbnailCache.revision >= 0 ? ThumbnailCache.source(card.video.thumbnail || "") : ""
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: width
                sourceSize.height: height
            }

            // A play mark over the picture, and the only mark while the picture is missing.
            Rectangle {
                anchors.centerIn: parent
                width: Tokens.iconSizeLarge + Tokens.space4
                height: width
                radius: width / 2
                color: Tokens.accent

                Icon {
                    anchors.centerIn: parent
                    name: "circle-play"
                    size: Tokens.iconSizeLarge
                    color: Tokens.textOnAccent
                }
            }
        }

        Column {
            id: texts

            anchors.top: thumb.bottom
            anchors.topMargin: Tokens.space3
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Tokens.space3
            anchors.rightMargin: Tokens.space3
            spacing: Tokens.space1

            Text {
                width: parent.width
                text: card.video.title || ""
                font.pixelSize: Tokens.textBody
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }

            Text {
                width: parent.width
                visible: !card.compact && text !== ""
                text: card.video.description || ""
                font.pixelSize: Tokens.textLabel
                color: Tokens.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
        }
    }
}
