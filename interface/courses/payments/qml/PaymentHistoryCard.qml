import QtQuick
import Korvana.Style
import Korvana.Components

// One payment of the history: the course, the status badge, amount and date, the proof's thumbnail
// (pressing it opens it in full), the staff's notes of a rejected payment and the offer it used.
Card {
    id: card

    property var payment: ({})
    property bool current: false

    signal openProof(string url)

    Accessible.role: Accessible.ListItem
    Accessible.name: (payment.title || "") + ", " + (payment.statusText || "") + ", " + (payment.amountText || "")

    FocusRing {
        visible: card.current
        ringRadius: Tokens.radiusLarge
    }

    Keys.onReturnPressed: if (payment.thumbnailUrl)
        openProof(payment.thumbnailUrl)

    Row {
        width: parent.width
        spacing: Tokens.space4

        Rectangle {
            id: thumb
            width: Tokens.space16
            height: Tokens.space16
            radius: Tokens.radiusMedium
            color: Tokens.surfaceMuted
            clip: true
            Image {
                objectName: "paymentThumbnail"
                anchors.fill: parent
                source: card.payment.thumbnailUrl || ""
                sourceSize.width: width * 2
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
            }
            IconGlyph {
                anchors.centerIn: parent
                visible: !card.payment.thumbnailUrl
                width: Tokens.iconSize
                height: Tokens.iconSize
                name: "file-text"
                color: Tokens.textMuted
            }
            MouseArea {
                anchors.fill: parent
                enabled: !!card.payment.thumbnailUrl
                cursorShape: Qt.PointingHandCursor
                onClicked: card.openProof(card.payment.thumbnailUrl)
            }
        }

        Column {
            width: parent.width - thumb.width - parent.spacing
            spacing: Tokens.space1
            Item {
                width: parent.width
                implicitHeight: Math.max(titleText.implicitHeight, badge.height)
                Text {
                    id: titleText
                    anchors.left: parent.left
                    anchors.right: badge.left
                    anchors.rightMargin: Tokens.space2
                    text: card.payment.title || ""
                    font.pixelSize: Tokens.textBodyLarge
                    font.weight: Tokens.weightSemiBold
                    color: Tokens.textPrimary
                    elide: Text.ElideRight
                }
                Badge {
                    id: badge
                    objectName: "statusBadge"
                    anchors.right: parent.right
                    text: card.payment.statusText || ""
                    tone: card.payment.statusTone === "error" ? "danger" : (card.payment.statusTone || "neutral")
                }
            }
            Text {
                text: (card.payment.amountText || "") + "  ·  " + (card.payment.dateText || "")
                font.pixelSize: Tokens.textBody
                color: Tokens.textSecondary
            }
            Text {
                objectName: "verificationNotes"
                width: parent.width
                visible: !!card.payment.showNotes
                text: card.payment.verification_notes || ""
                font.pixelSize: Tokens.textLabel
                color: Tokens.danger
                wrapMode: Text.Wrap
            }
            Row {
                visible: !!card.payment.offerApplied
                spacing: Tokens.space2
                Badge {
                    text: card.payment.offerText || ""
                    tone: "success"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: card.payment.discountText || ""
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.success
                }
            }
        }
    }
}
