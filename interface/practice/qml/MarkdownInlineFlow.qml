import QtQuick
import Korvana.Style
import Korvana.Practice

// Inline markdown holding maths: a wrapping baseline-aligned row of words and formulas.
BaselineFlow {
    id: flow

    property var pieces: []
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    property bool bold: false
    // Measures the font's own space for the gaps between words.
    readonly property FontMetrics spaceMetrics: FontMetrics {
        font.pixelSize: flow.fontSize
        font.bold: flow.bold
        font.family: flow.theme.fontFamily.length > 0 ? flow.theme.fontFamily : Application.font.family
    }

    spacing: 0

    Repeater {
        model: flow.pieces

        // Made from its address: the delegate names this type, so naming its type here would be a cycle.
        delegate: Qt.createComponent("MarkdownInlinePiece.qml")
    }
}
