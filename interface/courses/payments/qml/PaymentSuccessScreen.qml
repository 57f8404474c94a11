import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Host
import Korvana.Frame

// The confirmation after a submitted proof ("/payments/success?amount=…&courseTitle=…&currency=…").
PageScaffold {
    id: screen

    objectName: "paymentSuccessScreen"

    readonly property string amount: Router.params.amount || ""
    readonly property string currency: Router.params.currency || "NPR"
    // The title arrives URL-encoded inside the address.
    readonly property string courseTitle: {
        const raw = Router.params.courseTitle || "";
        try {
            return decodeURIComponent(raw);
        } catch (e) {
            return raw;
        }
    }

    function openHistory() {
        Router.replace("/settings/payment-history");
    }

    title: ""
    actions: [
        IconButton {
            objectName: "closeSuccess"
            iconName: "x"
            label: KitText.close
            onClicked: screen.openHistory()
        }
    ]

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: content.implicitHeight + Tokens.space8
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: Math.min(flick.width, Tokens.contentMaxWidth)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Tokens.space5

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Tokens.space16
                height: width
                radius: width / 2
                color: Tokens.successSubtle
                IconGlyph {
                    anchors.centerIn: parent
                    width: Tokens.iconSizeLarge
                    height: width
                    name: "circle-check"
                    color: Tokens.success
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("payments.success.title")
                font.pixelSize: Tokens.textHeadline
                font.weight: Tokens.weightBold
                color: Tokens.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("payments.success.thanks")
                font.pixelSize: Tokens.textBody
                color: Tokens.textSecondary
                wrapMode: Text.Wrap
            }

            Card {
                objectName: "successCard"
                width: parent.width
                visible: screen.courseTitle !== ""
                Text {
                    text: I18n.t("payments.success.enrolling_in")
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textMuted
                }
                Text {
                    objectName: "successCourseTitle"
                    width: parent.width
                    text: screen.courseTitle
                    font.pixelSize: Tokens.textBodyLarge
                    font.weight: Tokens.weightSemiBold
                    color: Tokens.textPrimary
                    wrapMode: Text.Wrap
                }
                SummaryLine {
                    width: parent.width
                    visible: screen.amount !== ""
                    label: I18n.t("payments.success.amount_paid")
                    value: screen.currency + " " + screen.amount
                    strong: true
                }
                Row {
                    spacing: Tokens.space2
                    Badge {
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.t("payments.success.pending")
                        tone: "warning"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.t("payments.success.pending_note")
                        font.pixelSize: Tokens.textLabel
                        color: Tokens.textMuted
                    }
                }
            }

            Column {
                width: parent.width
                spacing: Tokens.space3
                ActionButton {
                    objectName: "notifyWhatsApp"
                    width: parent.width
                    variant: "secondary"
                    text: I18n.t("payments.success.notify")
                    Accessible.name: text
                    onClicked: ExternalLinks.openWhatsApp("", "I've paid " + screen.currency + " " + screen.amount + " for " + screen.courseTitle)
                }
                ActionButton {
                    objectName: "viewHistory"
                    width: parent.width
                    focus: true
                    text: I18n.t("payments.success.view_history")
                    Accessible.name: text
                    onClicked: screen.openHistory()
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("payments.success.footnote")
                font.pixelSize: Tokens.textCaption
                color: Tokens.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}
