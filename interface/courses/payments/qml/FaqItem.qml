import QtQuick
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components

// A question of the checkout, shown collapsed; pressing it (or Enter/Space) opens the answer.
T.ItemDelegate {
    id: control

    property string question
    property string answer
    property bool expanded: false

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space3
    focusPolicy: Qt.StrongFocus
    text: question

    Accessible.role: Accessible.Button
    Accessible.name: question
    Accessible.description: expanded ? answer : ""

    onClicked: expanded = !expanded
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // qmllint disable deferred-property-id
    contentItem: Column {
        spacing: Tokens.space2
        Item {
            width: parent.width
            implicitHeight: Math.max(q.implicitHeight, Tokens.iconSize)
            Text {
                id: q
                anchors.left: parent.left
                anchors.right: chevron.left
                anchors.rightMargin: Tokens.space2
                anchors.verticalCenter: parent.verticalCenter
                text: control.question
                font.pixelSize: Tokens.textBody
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                wrapMode: Text.Wrap
            }
            IconGlyph {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Tokens.iconSize
                height: Tokens.iconSize
                name: control.expanded ? "chevron-up" : "chevron-down"
                color: Tokens.textMuted
            }
        }
        Text {
            objectName: "faqAnswer"
            width: parent.width
            visible: control.expanded
            text: control.answer
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
        }
    }

    background: Rectangle {
        radius: Tokens.radiusMedium
        color: Tokens.surfaceMuted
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
