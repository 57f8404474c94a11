import QtQuick
import QtQuick.Templates as T

// The row of dialog buttons, right-aligned. Dialogs that need a primary or danger action lay out
// their own footer (ConfirmDialog).
T.DialogButtonBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, (control.count === 1 ? implicitContentWidth * 2 : implicitContentWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    spacing: Tokens.space2
    padding: Tokens.space6
    topPadding: Tokens.space2
    alignment: Qt.AlignRight

    delegate: Button {
    }

    contentItem: ListView {
        implicitWidth: contentWidth
        model: control.contentModel
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
    }

    background: Item {
    }
}
