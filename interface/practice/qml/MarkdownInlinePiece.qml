import QtQuick
import Korvana.Practice

// One word, space, line break or formula of a MarkdownInlineFlow.
Loader {
    id: piece

    required property var modelData
    // The flow this piece sits in: its sizes and theme apply.
    readonly property MarkdownInlineFlow flow: parent as MarkdownInlineFlow
    readonly property bool lineBreak: modelData.kind === "break"
    readonly property bool space: modelData.kind === "space"
    readonly property bool block: (item as MathView)?.block === true

    // Where the next piece starts: a word's own width less the ink it reports past its advance (a
    // word ending in a vowel sign drawn before its consonant, like कति, would leave a wide gap).
    readonly property real advance: item && modelData.kind === "text" ? Math.max(0, (item as Item).implicitWidth - ContentTransforms.trailingOverhang(String(modelData.html).replace(/<[^>]*>/g, ""), flow.spaceMetrics.font)) : 0

    baselineOffset: item ? (item as Item).baselineOffset : 0
    sourceComponent: modelData.kind === "math" ? mathPiece : modelData.kind === "break" ? breakPiece : modelData.kind === "space" ? spacePiece : textPiece

    // Each kind reads its piece from the loader it is loaded into (its parent).
    Component {
        id: textPiece

        Text {
            id: word

            readonly property MarkdownInlinePiece piece: parent as MarkdownInlinePiece

            text: word.piece.modelData.kind === "space" ? " " : word.piece.modelData.html
            textFormat: Text.RichText
            color: word.piece.flow.theme.textColor
            linkColor: word.piece.flow.theme.linkColor
            font.pixelSize: word.piece.flow.fontSize
            font.bold: word.piece.flow.bold
            font.family: word.piece.flow.theme.fontFamily.length > 0 ? word.piece.flow.theme.fontFamily : Application.font.family
            lineHeight: word.piece.flow.lineHeight
            lineHeightMode: Text.FixedHeight
            onLinkActivated: link => ContentTransforms.openLink(link)
        }
    }

    Component {
        id: mathPiece

        MathView {
            id: formula

            readonly property MarkdownInlinePiece piece: parent as MarkdownInlinePiece

            tex: formula.piece.modelData.tex
            color: formula.piece.flow.theme.mathColor
            baseFontSize: formula.piece.flow.theme.fontSize
            readerScale: formula.piece.flow.theme.readerScale
        }
    }

    Component {
        id: spacePiece

        Item {
            id: gap

            readonly property MarkdownInlinePiece piece: parent as MarkdownInlinePiece

            implicitWidth: gap.piece.flow.spaceMetrics.advanceWidth(" ")
            implicitHeight: gap.piece.flow.lineHeight
        }
    }

    Component {
        id: breakPiece

        Item {
            id: lineEnd

            readonly property MarkdownInlinePiece piece: parent as MarkdownInlinePiece

            implicitHeight: lineEnd.piece.flow.lineHeight
        }
    }
}
