import QtQuick
import Korvana.Practice

// One segment of a MathAwareRenderer: display maths or a wrapping inline row.
Loader {
    id: segment

    required property int index
    // The renderer this segment sits in: its width, sizes and colours apply.
    readonly property MathAwareRenderer renderer: parent as MathAwareRenderer
    readonly property var modelData: segment.renderer ? segment.renderer.segments[segment.index] ?? ({}) : ({})

    width: segment.renderer.width
    sourceComponent: modelData.kind === "block" ? blockMath : inlineRow

    // Each kind reads its segment from the loader it is loaded into (its parent).
    Component {
        id: blockMath

        MathView {
            id: formula

            readonly property MathAwareSegment segment: parent as MathAwareSegment

            tex: formula.segment.modelData.math
            display: true
            color: formula.segment.renderer.mathColor
            baseFontSize: formula.segment.renderer.fontSize
            readerScale: formula.segment.renderer.readerScale
        }
    }

    Component {
        id: inlineRow

        InlineContentRenderer {
            id: row

            readonly property MathAwareSegment segment: parent as MathAwareSegment

            tokens: row.segment.modelData.tokens
            fontSize: row.segment.renderer.fontSize
            lineHeight: row.segment.renderer.lineHeight
            textColor: row.segment.renderer.textColor
            mathColor: row.segment.renderer.mathColor
            fontFamily: row.segment.renderer.fontFamily
            fontWeight: row.segment.renderer.fontWeight
            readerScale: row.segment.renderer.readerScale
        }
    }
}
