import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The checkout's live offer: its picture (or a plain accent surface), "Live deal", the offer's title and
// description, the time left in four boxes and the end date in the Nepali calendar.
Rectangle {
    id: banner

    property var offer: ({})

    implicitHeight: column.implicitHeight + 2 * Tokens.space5
    radius: Tokens.radiusLarge
    color: Tokens.accentSubtle
    clip: true

    Accessible.role: Accessible.Grouping
    Accessible.name: I18n.t("payments.checkout.live_deal") + ": " + (offer.title || "")

    OfferCountdown {
        id: countdown
        endTime: banner.offer.endAt || ""
    }

    Image {
        anchors.fill: parent
        source: banner.offer.imageUrl || ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        opacity: 0.18
        visible: status === Image.Ready
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Tokens.space5
        spacing: Tokens.space3

        Badge {
            text: I18n.t("payments.checkout.live_deal")
            tone: "success"
        }
        Text {
            width: parent.width
            text: banner.offer.title || ""
            font.pixelSize: Tokens.textHeadline
            font.weight: Tokens.weightBold
            color: Tokens.textOnAccentSubtle
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: banner.offer.description || ""
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
        }
        Row {
            objectName: "offerCountdown"
            spacing: Tokens.space2
            Accessible.role: Accessible.StaticText
            Accessible.name: countdown.text
            Repeater {
                model: [{
                        "value": countdown.days,
                        "label": I18n.t("payments.checkout.days")
                    }, {
                        "value": countdown.hours,
                        "label": I18n.t("payments.checkout.hours")
                    }, {
                        "value": countdown.minutes,
                        "label": I18n.t("payments.checkout.minutes")
                    }, {
                        "value": countdown.seconds,
                        "label": I18n.t("payments.checkout.seconds")
                    }]
                Rectangle {
                    required property var modelData
                    width: Tokens.space16
                    height: box.implicitHeight + 2 * Tokens.space2
                    radius: Tokens.radiusMedium
                    color: Tokens.surface
                    Column {
                        id: box
                        anchors.centerIn: parent
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.value
                            font.pixelSize: Tokens.textTitle
                            font.weight: Tokens.weightBold
                            color: Tokens.textPrimary
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.label
                            font.pixelSize: Tokens.textCaption
                            color: Tokens.textMuted
                        }
                    }
                }
            }
        }
        Text {
            objectName: "offerEndDate"
            text: I18n.t("payments.checkout.ending_on") + " " + (banner.offer.endDateText || "")
            font.pixelSize: Tokens.textLabel
            color: Tokens.textSecondary
        }
    }
}
