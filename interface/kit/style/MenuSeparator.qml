import QtQuick
import QtQuick.Templates as T

T.MenuSeparator {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    verticalPadding: Tokens.space1
    contentItem: Rectangle {
        implicitHeight: Tokens.borderWidth
        color: Tokens.border
    }
}
