import QtQuick
import Korvana.Style

// Tells the user something that needs acknowledging: an icon by `tone` ("info", "warning",
// "danger", "success"), a title, a message and one button.
Dialog {
    id: control

    property string message
    property string tone: "info"
    property string acknowledgeText: KitText.ok

    anchors.centerIn: parent
    width: Math.min(Tokens.dialogMaxWidth, parent ? parent.width - 2 * Tokens.space8 : Tokens.dialogMaxWidth)
    topPadding: Tokens.space6

    header: null

    Column {
        width: parent ? parent.width : 0
        spacing: Tokens.space3
        Rectangle {
            width: Tokens.iconSizeLarge + Tokens.space2
            height: width
            radius: width / 2
            color: control.tone === "danger" ? Tokens.dangerSubtle : control.tone === "warning" ? Tokens.warningSubtle : control.tone === "success" ? Tokens.successSubtle : Tokens.accentSubtle
            IconGlyph {
                anchors.centerIn: parent
                width: Tokens.iconSize + Tokens.space1
                height: width
                name: control.tone === "danger" ? "circle-alert" : control.tone === "warning" ? "triangle-alert" : control.tone === "success" ? "circle-check" : "info"
                color: control.tone === "danger" ? Tokens.textOnDangerSubtle : control.tone === "warning" ? Tokens.textOnWarningSubtle : control.tone === "success" ? Tokens.textOnSuccessSubtle : Tokens.textOnAccentSubtle
            }
        }
        Text {
            width: parent.width
            text: control.title
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightHeading
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: control.message
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: Tokens.space6
        topPadding: Tokens.space2
        ActionButton {
            objectName: "acknowledgeButton"
            text: control.acknowledgeText
            onClicked: control.accept()
        }
    }
}
