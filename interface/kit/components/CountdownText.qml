import QtQuick
import Korvana.Style
import Korvana.Components

// The time left on a clock, from `remainingMs`: "MM:SS", or "H:MM:SS" from an hour on, in Devanagari
// digits on Nepali screens. Under `urgentBelowMs` it turns the danger colour.
Row {
    id: root

    property real remainingMs: 0
    property real urgentBelowMs: 60000
    property bool showIcon: true
    readonly property string text: Countdown.format(remainingMs, Tokens.devanagari)
    readonly property bool urgent: remainingMs < urgentBelowMs

    spacing: Tokens.space1 + Tokens.space1 / 2

    Accessible.role: Accessible.Clock
    Accessible.name: KitText.timeLeft + " " + text

    IconGlyph {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showIcon
        width: Tokens.iconSize
        height: Tokens.iconSize
        name: "clock"
        color: label.color
    }
    Text {
        id: label
        objectName: "countdownLabel"
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font.pixelSize: Tokens.textBodyLarge
        font.weight: Tokens.weightSemiBold
        color: root.urgent ? Tokens.danger : Tokens.textPrimary
    }
}
