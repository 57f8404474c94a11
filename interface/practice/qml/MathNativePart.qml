import QtQuick
import Korvana.Practice

// One text part, fraction or MathJax part of a MathNativeRow.
Loader {
    id: part

    required property var modelData
    // The row this part sits in: its size and colour apply.
    readonly property MathNativeRow row: parent as MathNativeRow

    baselineOffset: item ? (item as Item).baselineOffset : 0
    sourceComponent: modelData.kind === "fraction" ? fractionPart : modelData.kind === "text" ? textPart : mathPart

    // Each kind reads its part from the loader it is loaded into (its parent).
    Component {
        id: textPart

        Text {
            id: words

            readonly property MathNativePart part: parent as MathNativePart

            text: words.part.modelData.value
            color: words.part.row.color
            font.pixelSize: words.part.row.size
            lineHeight: 1.35 * words.part.row.size
            lineHeightMode: Text.FixedHeight
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, words.part.row.width > 0 ? words.part.row.width : implicitWidth)
        }
    }

    Component {
        id: mathPart

        MathSvgImage {
            id: formula

            readonly property MathNativePart part: parent as MathNativePart

            tex: formula.part.modelData.value
            fontSize: formula.part.row.size
            color: formula.part.row.color
            width: implicitWidth
            height: implicitHeight
        }
    }

    Component {
        id: fractionPart

        MathFraction {
            id: fraction

            readonly property MathNativePart part: parent as MathNativePart

            numerator: fraction.part.modelData.numerator
            denominator: fraction.part.modelData.denominator
            size: fraction.part.row.size
            color: fraction.part.row.color
        }
    }
}
