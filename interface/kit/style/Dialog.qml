import QtQuick
import QtQuick.Templates as T

// A centred dialog with a title, its content and the buttons in a footer.
T.Dialog {
    id: control

    font: Tokens.textFont

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding, implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0) + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: Tokens.space6
    topPadding: Tokens.space2
    modal: true

    enter: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"
                from: 0.0
                to: 1.0
                duration: Tokens.durationNormal
                easing.type: Tokens.easingStandard
            }
            NumberAnimation {
                property: "scale"
                from: 0.96
                to: 1.0
                duration: Tokens.durationNormal
                easing.type: Tokens.easingStandard
            }
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1.0
            to: 0.0
            duration: Tokens.durationFast
        }
    }

    background: Rectangle {
        radius: Tokens.radiusXLarge
        color: Tokens.surfaceRaised
        Shadow {
            level: 3
            radius: parent.radius
        }
    }

    // The title sits in an item of its own: the dialog sets the header's height, and an eliding text
    // given a height measures itself against it, which fed back into the dialog's implicit height.
    header: Item {
        visible: control.title !== ""
        implicitWidth: titleText.implicitWidth
        implicitHeight: titleText.implicitHeight

        Text {
            id: titleText

            width: parent.width
            text: control.title
            padding: Tokens.space6
            bottomPadding: 0
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightHeading
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    footer: DialogButtonBox {
        visible: count > 0
    }

    T.Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
    T.Overlay.modeless: Rectangle {
        color: Tokens.transparent
    }
}
