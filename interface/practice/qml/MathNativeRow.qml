import QtQuick
import Korvana.Style
import Korvana.Practice

// Maths holding Devanagari, drawn as a centred wrapping row of text parts, native fractions and
// MathJax parts, so conjuncts are shaped by the text engine.
BaselineFlow {
    id: root

    property var parts: []
    property real size: Tokens.textBodyLarge
    property color color: Tokens.textPrimary
    property bool active: true

    centered: true
    spacing: Tokens.space1 / 2

    Repeater {
        model: root.active ? root.parts : []

        // Made from its address: the delegate names this type, so naming its type here would be a cycle.
        delegate: Qt.createComponent("MathNativePart.qml")
    }
}
