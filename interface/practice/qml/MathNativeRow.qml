import QtQuick
import Korvana.Practice

// Maths holding Devanagari, drawn as a centred wrapping row of text parts, native fractions and
// MathJax parts, so conjuncts are shaped by the text engine.
BaselineFlow {
    id: root

    property var parts: []
    property real size: 17
    property color color: "#1f2937"
    property bool active: true

    centered: true
    spacing: 2

    Repeater {
        model: root.active ? root.parts : []

        delegate: Loader {
            required property var modelData

            baselineOffset: item ? item.baselineOffset : 0
            sourceComponent: modelData.kind === "fraction" ? fractionPart : modelData.kind === "text" ? textPart : mathPart

            Component {
                id: textPart

                Text {
                    text: modelData.value
                    color: root.color
                    font.pixelSize: root.size
                    lineHeight: 1.35 * root.size
                    lineHeightMode: Text.FixedHeight
                    wrapMode: Text.Wrap
                    width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
                }
            }

            Component {
                id: mathPart

                MathSvgImage {
                    tex: modelData.value
                    fontSize: root.size
                    color: root.color
                    width: implicitWidth
                    height: implicitHeight
                }
            }

            Component {
                id: fractionPart

                MathFraction {
                    numerator: modelData.numerator
                    denominator: modelData.denominator
                    size: root.size
                    color: root.color
                }
            }
        }
    }
}
