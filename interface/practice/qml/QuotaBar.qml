import QtQuick
import Korvana.Style

// The quota's bar: filled to `percent`, red from 100 %, orange from 80 %, otherwise the accent.
Rectangle {
    id: bar

    property int percent: 0
    property string tone: "primary"

    implicitHeight: Tokens.progressHeight
    radius: height / 2
    color: Tokens.surfaceMuted
    Accessible.role: Accessible.ProgressBar
    Accessible.name: percent + "%"

    Rectangle {
        width: parent.width * Math.min(100, Math.max(0, bar.percent)) / 100
        height: parent.height
        radius: parent.radius
        color: bar.tone === "danger" ? Tokens.danger : bar.tone === "warning" ? Tokens.warning : Tokens.accent
    }
}
