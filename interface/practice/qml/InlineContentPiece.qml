import QtQuick
import Korvana.Practice

// One word, space, line break or formula of an InlineContentRenderer.
Loader {
    id: piece

    required property var modelData
    // The row this piece sits in: its sizes and colours apply.
    readonly property InlineContentRenderer row: parent as InlineContentRenderer
    readonly property bool lineBreak: modelData.kind === "break"
    readonly property bool space: modelData.kind === "space"
    readonly property bool block: (item as MathView)?.block === true

    baselineOffset: item ? (item as Item).baselineOffset : 0
    sourceComponent: modelData.kind === "math" ? mathItem : modelData.kind === "break" ? breakItem : modelData.kind === "space" ? spaceItem : textItem

    // Each kind reads its piece from the loader it is loaded into (its parent).
    Component {
        id: textItem

        Text {
            id: word

            readonly property InlineContentPiece piece: parent as InlineContentPiece
            readonly property bool block: false

            text: word.piece.modelData.value
            color: word.piece.row.textColor
            font.pixelSize: word.piece.modelData.kind === "mathtext" ? word.piece.row.mathTextSize : word.piece.row.fontSize
            font.family: word.piece.row.fontFamily.length > 0 ? word.piece.row.fontFamily : Application.font.family
            font.weight: word.piece.row.fontWeight
            lineHeight: word.piece.row.lineHeight
            lineHeightMode: Text.FixedHeight
        }
    }

    Component {
        id: mathItem

        MathView {
            id: formula

            readonly property InlineContentPiece piece: parent as InlineContentPiece

            tex: formula.piece.modelData.tex
            display: false
            color: formula.piece.row.mathColor
            baseFontSize: formula.piece.row.fontSize
            readerScale: formula.piece.row.readerScale
        }
    }

    Component {
        id: spaceItem

        Item {
            id: gap

            readonly property InlineContentPiece piece: parent as InlineContentPiece
            readonly property bool block: false

            implicitWidth: gap.piece.row.spaceMetrics.advanceWidth(" ")
            implicitHeight: gap.piece.row.lineHeight
        }
    }

    Component {
        id: breakItem

        Item {
            id: lineEnd

            readonly property InlineContentPiece piece: parent as InlineContentPiece
            readonly property bool block: false

            implicitHeight: lineEnd.piece.row.lineHeight
        }
    }
}
