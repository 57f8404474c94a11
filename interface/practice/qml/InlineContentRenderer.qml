import QtQuick
import Korvana.Style
import Korvana.Practice

// One inline segment: a wrapping, baseline-aligned row of words and inline maths. Word gaps are the
// font's own space; punctuation sits right after what precedes it.
BaselineFlow {
    id: root

    property var tokens: []
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1
    readonly property real mathTextSize: Math.max(14, 1.03 * fontSize)
    // Measures the font's own space for the gaps between words.
    readonly property FontMetrics spaceMetrics: FontMetrics {
        font.pixelSize: root.fontSize
        font.family: root.fontFamily.length > 0 ? root.fontFamily : Application.font.family
        font.weight: root.fontWeight
    }

    spacing: 0

    Repeater {
        model: ContentTransforms.inlineItems(root.tokens, root.fontSize)

        // Made from its address: the delegate names this type, so naming its type here would be a cycle.
        delegate: Qt.createComponent("InlineContentPiece.qml")
    }
}
