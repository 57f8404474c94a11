import QtQuick
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components

// A course in a grid (the catalogue, the home feed): picture, status badge, the "OFFER" ribbon, and the
// title and subtitle on one line each. The texts come decided (CatalogueRules); pressing or Enter
// activates it. The picture loads off the interface thread.
T.AbstractButton {
    id: card

    property string title
    property string subtitle
    property url imageUrl
    property string statusBadge // "Enrolled", "COMING SOON", "FREE" or "PREMIUM"
    property bool showOffer
    // What the badge and the ribbon read (the screen passes them in the interface language).
    property string badgeText: statusBadge
    property string offerText: "OFFER"

    focusPolicy: Qt.StrongFocus
    implicitWidth: 280
    implicitHeight: picture.height + details.implicitHeight + 2 * Tokens.space3
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + badgeText + (showOffer ? ", " + offerText : "")

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSpacePressed: clicked()

    // qmllint disable deferred-property-id
    background: Rectangle {
        radius: Tokens.radiusLarge
        color: card.down ? Tokens.surfaceMuted : Tokens.surface
        border.width: Tokens.borderWidth
        border.color: Tokens.border

        FocusRing {
            visible: card.visualFocus
            ringRadius: parent.radius
        }
    }

    // The picture, badges and texts are drawn once into a texture and then drawn as one picture per
    // frame: a scrolling grid of them otherwise costs every card's shapes, image and glyphs on each frame.
    // The texture is whole pixels in size and sampled without filtering, so it lands 1:1 on the screen's
    // pixels (never blurred); the focus rings stay outside it, as they draw beyond the card's edge. The
    // software scene graph (no GPU) draws such a texture without its opaque parts, so it draws directly.
    contentItem: Item {
        id: content

        Item {
            width: Math.ceil(parent.width)
            height: Math.ceil(parent.height)
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.smooth: false

            Rectangle {
                id: picture

                width: content.width
                height: Math.round(width * 9 / 16)
                radius: Tokens.radiusLarge
                color: Tokens.surfaceMuted

                Image {
                    anchors.fill: parent
                    source: card.imageUrl
                    asynchronous: true
                    cache: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: width
                    sourceSize.height: height
                }

                Badge {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: Tokens.space2
                    text: card.badgeText
                    tone: card.statusBadge === "Enrolled" ? "success" : card.statusBadge === "FREE" ? "accent" : card.statusBadge === "COMING SOON" ? "warning" : "neutral"
                }

                Badge {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: Tokens.space2
                    visible: card.showOffer
                    text: card.offerText
                    tone: "danger"
                }
            }

            Column {
                id: details

                anchors.top: picture.bottom
                anchors.topMargin: Tokens.space3
                x: Tokens.space3
                width: content.width - 2 * Tokens.space3
                spacing: Tokens.space1

                Text {
                    width: parent.width
                    text: card.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Tokens.textBodyLarge
                    font.weight: Tokens.weightSemiBold
                    color: Tokens.textPrimary
                }
                Text {
                    width: parent.width
                    text: card.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textMuted
                }
            }
        }
    }
}
