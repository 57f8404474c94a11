import QtQuick
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The course screen's purchase button. Give it `courseId` (the course then comes from the course store)
// or a loaded `course` object. Nothing for a free course or an enrolled user; a placeholder of its size
// while the enrollment loads; the default plan's offer with its countdown, or "Enroll Now" and the price.
// Pressing it opens the checkout.
T.AbstractButton {
    id: control

    property alias courseId: logic.courseId
    property alias course: logic.course
    readonly property alias purchase: logic

    objectName: "buyNowFab"
    visible: logic.visible
    implicitWidth: Math.max(Tokens.space16 * 4, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: Tokens.space4
    focusPolicy: Qt.StrongFocus
    enabled: !logic.placeholder

    Accessible.role: Accessible.Button
    Accessible.name: logic.hasPromotion ? logic.heading + ", " + logic.promotionTitle + ", " + logic.caption + " " + countdown.text : logic.heading + ", " + logic.priceText

    PurchaseButtonLogic {
        id: logic
        language: I18n.language
    }

    OfferCountdown {
        id: countdown
        endTime: logic.countdownEnd
    }

    onClicked: {
        if (logic.target !== "")
            Router.push(logic.target);
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // qmllint disable deferred-property-id
    contentItem: Item {
        implicitWidth: Math.max(texts.implicitWidth + arrow.width + Tokens.space3, Tokens.space16 * 3)
        implicitHeight: Math.max(texts.implicitHeight, Tokens.controlHeightLarge)

        Column {
            id: texts
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: !logic.placeholder
            spacing: Tokens.space1 / 2

            Badge {
                objectName: "fabPromotionTag"
                visible: logic.hasPromotion
                text: logic.promotionTitle
                tone: "warning"
            }
            Text {
                text: logic.hasPromotion ? logic.heading : logic.caption
                font.pixelSize: logic.hasPromotion ? Tokens.textBodyLarge : Tokens.textCaption
                font.weight: logic.hasPromotion ? Tokens.weightBold : Tokens.weightRegular
                color: Tokens.textOnAccent
            }
            Text {
                objectName: "fabSecondLine"
                text: logic.hasPromotion ? logic.caption + " " + countdown.text : logic.heading + " · " + logic.priceText
                font.pixelSize: logic.hasPromotion ? Tokens.textLabel : Tokens.textBodyLarge
                font.weight: logic.hasPromotion ? Tokens.weightMedium : Tokens.weightBold
                color: Tokens.textOnAccent
            }
        }
        IconGlyph {
            id: arrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !logic.placeholder
            width: Tokens.iconSize
            height: Tokens.iconSize
            name: control.mirrored ? "arrow-left" : "arrow-right"
            color: Tokens.textOnAccent
        }
    }

    background: Item {
        Skeleton {
            anchors.fill: parent
            visible: logic.placeholder
            radius: Tokens.radiusXLarge
        }
        Rectangle {
            anchors.fill: parent
            visible: !logic.placeholder
            radius: Tokens.radiusXLarge
            color: control.down ? Tokens.accentPressed : control.hovered ? Tokens.accentHover : Tokens.accent
            FocusRing {
                visible: control.visualFocus
                ringRadius: parent.radius
            }
        }
    }
}
