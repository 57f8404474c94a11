import QtQuick
import Korvana.Practice

// Text with TeX between dollar signs: display maths segments and wrapping inline segments.
Column {
    id: root

    property string text
    // Pre-parsed content (exam screens pass one per language); parsed from the text otherwise.
    property var parsedContent: null
    property real fontSize: 17
    property real lineHeight: 26
    property color textColor: "#1f2937"
    property color mathColor: textColor
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    Repeater {
        model: root.parsedContent ? root.parsedContent : ContentTransforms.parseContent(root.text)

        delegate: Loader {
            required property var modelData

            width: root.width
            sourceComponent: modelData.kind === "block" ? blockMath : inlineRow

            Component {
                id: blockMath

                MathView {
                    tex: modelData.math
                    display: true
                    color: root.mathColor
                    baseFontSize: root.fontSize
                    readerScale: root.readerScale
                }
            }

            Component {
                id: inlineRow

                InlineContentRenderer {
                    tokens: modelData.tokens
                    fontSize: root.fontSize
                    lineHeight: root.lineHeight
                    textColor: root.textColor
                    mathColor: root.mathColor
                    fontFamily: root.fontFamily
                    fontWeight: root.fontWeight
                    readerScale: root.readerScale
                }
            }
        }
    }
}
