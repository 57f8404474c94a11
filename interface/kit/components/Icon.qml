import QtQuick
import Korvana.Style

// An icon of the embedded set, tinted by the palette. Give `description` when the icon carries
// meaning on its own; decorative icons stay silent for screen readers.
Item {
    id: root

    property string name
    property color color: Tokens.textSecondary
    property int size: Tokens.iconSize
    property string description

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: description
    Accessible.ignored: description === ""

    IconGlyph {
        anchors.fill: parent
        name: root.name
        color: root.color
    }
}
