import QtQuick
import Korvana.Style

// A line of the order summary: a label and its amount at the end.
Item {
    id: line

    property string label
    property string value
    property bool strong: false
    property string tone: ""

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Text {
        id: labelText
        anchors.left: parent.left
        anchors.right: valueText.left
        anchors.rightMargin: Tokens.space3
        text: line.label
        font.pixelSize: line.strong ? Tokens.textBodyLarge : Tokens.textBody
        font.weight: line.strong ? Tokens.weightSemiBold : Tokens.weightRegular
        color: line.tone === "success" ? Tokens.success : Tokens.textSecondary
        wrapMode: Text.Wrap
    }
    Text {
        id: valueText
        anchors.right: parent.right
        text: line.value
        font.pixelSize: line.strong ? Tokens.textTitle : Tokens.textBody
        font.weight: line.strong ? Tokens.weightBold : Tokens.weightMedium
        color: line.tone === "success" ? Tokens.success : Tokens.textPrimary
    }
}
