import QtQuick
import Korvana.Style

// A small status label. `tone`: "neutral", "accent", "success", "warning" or "danger".
Rectangle {
    id: root

    property string text
    property string tone: "neutral"

    implicitWidth: label.implicitWidth + 2 * Tokens.space2
    implicitHeight: Math.max(Tokens.badgeHeight, label.implicitHeight)
    radius: height / 2
    color: tone === "accent" ? Tokens.accentSubtle : tone === "success" ? Tokens.successSubtle : tone === "warning" ? Tokens.warningSubtle : tone === "danger" ? Tokens.dangerSubtle : Tokens.surfaceMuted

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.pixelSize: Tokens.textCaption
        font.weight: Tokens.weightSemiBold
        color: root.tone === "accent" ? Tokens.textOnAccentSubtle : root.tone === "success" ? Tokens.textOnSuccessSubtle : root.tone === "warning" ? Tokens.textOnWarningSubtle : root.tone === "danger" ? Tokens.textOnDangerSubtle : Tokens.textSecondary
    }
}
