import QtQuick
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// One plan of the checkout: its label, the monthly price, the price (struck-through original when
// discounted), the offer line and "Most Popular". Pressing it, Enter or Space chooses it at once.
T.ItemDelegate {
    id: control

    required property var plan

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space4
    focusPolicy: Qt.StrongFocus
    text: plan.label

    Accessible.role: Accessible.Button
    Accessible.name: I18n.t("payments.checkout.choose_plan_named", {
            "plan": plan.label
        }) + ", " + plan.priceText

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // qmllint disable deferred-property-id
    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, prices.implicitHeight)

        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: prices.left
            anchors.rightMargin: Tokens.space3
            anchors.verticalCenter: parent.verticalCenter
            spacing: Tokens.space1

            Row {
                spacing: Tokens.space2
                Text {
                    text: control.plan.label
                    font.pixelSize: Tokens.textBodyLarge
                    font.weight: Tokens.weightSemiBold
                    color: Tokens.textPrimary
                }
                Badge {
                    objectName: "mostPopularBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: control.plan.mostPopular
                    text: I18n.t("payments.checkout.most_popular")
                    tone: "accent"
                }
            }
            Text {
                width: parent.width
                text: I18n.t("payments.checkout.per_month", {
                        "price": control.plan.monthlyPriceText
                    })
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
            }
            Text {
                objectName: "planDeal"
                width: parent.width
                visible: control.plan.hasDeal
                text: I18n.t("payments.checkout.limited_deal", {
                        "badge": control.plan.badgeText
                    })
                font.pixelSize: Tokens.textLabel
                font.weight: Tokens.weightSemiBold
                color: Tokens.success
                wrapMode: Text.Wrap
            }
        }
        Column {
            id: prices
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.right: parent.right
                text: control.plan.priceText
                font.pixelSize: Tokens.textTitle
                font.weight: Tokens.weightBold
                color: Tokens.textPrimary
            }
            Text {
                anchors.right: parent.right
                visible: text !== ""
                text: control.plan.originalText
                font.pixelSize: Tokens.textLabel
                font.strikeout: true
                color: Tokens.textMuted
            }
        }
    }

    background: Rectangle {
        radius: Tokens.radiusLarge
        color: Tokens.surface
        border.width: control.plan.mostPopular ? Tokens.strokeWidth : Tokens.borderWidth
        border.color: control.plan.mostPopular ? Tokens.accent : Tokens.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Tokens.stateLayer
            opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
