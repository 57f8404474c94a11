import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Host
import Korvana.Frame
import Korvana.Courses
import Korvana.Info

// The checkout ("/courses/<id>/checkout"): the live offer, what the course includes, the plans, contact,
// and the questions and answers. Choosing a plan opens the proof upload for it.
PageScaffold {
    id: screen

    objectName: "checkoutScreen"

    readonly property alias checkout: logic

    title: logic.status === "ready" ? logic.title : ""
    canGoBack: true
    onBackRequested: Router.backOr("/courses/" + logic.courseId)

    CheckoutLogic {
        id: logic
        courseId: Router.params.id || ""
        language: I18n.language
        supportNumber: ExternalLinks.supportPhone
    }

    function choose(index) {
        const path = logic.planPath(index);
        if (path !== "")
            Router.push(path);
    }

    AlertDialog {
        id: dialerFailed
        parent: Overlay.overlay
        title: KitText.errorTitle
        message: I18n.t("payments.checkout.dialer_failed")
        tone: "danger"
    }

    StateView {
        anchors.fill: parent
        status: logic.status
        skeletonRows: 5
        errorTitle: I18n.t("payments.checkout.load_failed")
        errorMessage: logic.error
        retryText: I18n.t("payments.go_back")
        onRetryRequested: screen.backRequested()

        Flickable {
            id: flick
            objectName: "checkoutFlick"
            anchors.fill: parent
            contentHeight: content.implicitHeight + Tokens.space16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
            }

            Column {
                id: content
                width: Math.min(flick.width, Tokens.contentMaxWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Tokens.space5

                PromotionCelebrationBanner {
                    objectName: "promotionBanner"
                    width: parent.width
                    visible: logic.hasBanner
                    offer: logic.banner
                }

                Card {
                    objectName: "whatsIncluded"
                    width: parent.width
                    title: I18n.t(logic.hasBanner ? "payments.checkout.whats_included_deal" : "payments.checkout.whats_included")
                    Grid {
                        width: parent.width
                        columns: 2
                        rowSpacing: Tokens.space2
                        columnSpacing: Tokens.space4
                        Repeater {
                            model: logic.benefits
                            Row {
                                required property string modelData
                                width: (parent.width - Tokens.space4) / 2
                                spacing: Tokens.space2
                                IconGlyph {
                                    width: Tokens.iconSizeSmall
                                    height: Tokens.iconSizeSmall
                                    name: "circle-check"
                                    color: Tokens.success
                                }
                                Text {
                                    width: parent.width - Tokens.iconSizeSmall - Tokens.space2
                                    text: modelData
                                    font.pixelSize: Tokens.textLabel
                                    color: Tokens.textSecondary
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }

                VideoBanner {
                    objectName: "benefitsVideo"
                    width: parent.width
                    key: "checkout.whats_included_benefits"
                    courseId: logic.courseId
                    label: I18n.t("payments.checkout.benefits_video")
                }

                Card {
                    objectName: "plans"
                    width: parent.width
                    title: I18n.t("payments.checkout.choose_plan")
                    subtitle: I18n.t("payments.checkout.join_learners")
                    Repeater {
                        model: logic.plans
                        PlanOption {
                            required property var modelData
                            required property int index
                            objectName: "planOption"
                            width: parent.width
                            plan: modelData
                            onClicked: screen.choose(index)
                        }
                    }
                }

                Row {
                    objectName: "contact"
                    spacing: Tokens.space3
                    ActionButton {
                        objectName: "checkoutWhatsApp"
                        variant: "secondary"
                        text: I18n.t("payments.checkout.whatsapp")
                        Accessible.name: text
                        onClicked: ExternalLinks.openWhatsApp("", logic.whatsAppMessage)
                    }
                    ActionButton {
                        objectName: "checkoutCall"
                        variant: "secondary"
                        text: I18n.t("payments.checkout.call_us")
                        Accessible.name: text
                        onClicked: {
                            if (!ExternalLinks.makePhoneCall(""))
                                dialerFailed.open();
                        }
                    }
                }

                VideoBanner {
                    objectName: "paymentVideo"
                    width: parent.width
                    key: "checkout.how_to_pay"
                    courseId: logic.courseId
                    label: I18n.t("payments.checkout.payment_video")
                }

                Card {
                    objectName: "faq"
                    width: parent.width
                    title: I18n.t("payments.checkout.faq")
                    Repeater {
                        model: logic.faqs
                        FaqItem {
                            required property var modelData
                            objectName: "faqItem"
                            width: parent.width
                            question: modelData.question
                            answer: modelData.answer
                        }
                    }
                }
            }
        }
    }

    // The floating WhatsApp button sends the same message as the contact entry.
    ActionButton {
        objectName: "floatingWhatsApp"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: logic.status === "ready"
        text: I18n.t("payments.checkout.whatsapp")
        Accessible.name: text
        onClicked: ExternalLinks.openWhatsApp("", logic.whatsAppMessage)
    }
}
