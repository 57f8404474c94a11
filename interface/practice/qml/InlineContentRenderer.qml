import QtQuick
import Korvana.Style
import Korvana.Practice

// One inline segment: a wrapping, baseline-aligned row of text and inline maths. Text between
// formulas is shaped as a run (word gaps from the font, punctuation right after what precedes it)
// and drawn as one text item per line.
InlineTextFlow {
    id: root

    property var tokens: []
    property real fontSize: Tokens.textBodyLarge
    property color mathColor: textColor
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    items: ContentTransforms.inlineItems(root.tokens, root.fontSize)
    mathTextSize: Math.max(14, 1.03 * fontSize)
    lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    textColor: Tokens.textPrimary
    font.pixelSize: root.fontSize
    font.family: root.fontFamily.length > 0 ? root.fontFamily : Application.font.family
    font.weight: root.fontWeight
    formulaProperties: ({
            "display": false,
            "color": root.mathColor,
            "baseFontSize": root.fontSize,
            "readerScale": root.readerScale
        })

    textDelegate: Component {
        Text {
            textFormat: Text.PlainText
            lineHeightMode: Text.FixedHeight
        }
    }
    formulaDelegate: Component {
        MathView {
        }
    }
}
