import QtQuick
import Korvana.Style
import Korvana.Practice

// One inline segment: a wrapping, baseline-aligned row of words and inline maths. Word gaps are the
// font's own space; punctuation sits right after what precedes it.
BaselineFlow {
    id: root

    property var tokens: []
    property real fontSize: 17
    property real lineHeight: 26
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1
    readonly property real mathTextSize: Math.max(14, 1.03 * fontSize)

    spacing: 0

    FontMetrics {
        id: spaceMetrics
        font.pixelSize: root.fontSize
        font.family: root.fontFamily.length > 0 ? root.fontFamily : Qt.application.font.family
        font.weight: root.fontWeight
    }

    Repeater {
        model: ContentTransforms.inlineItems(root.tokens, root.fontSize)

        delegate: Loader {
            required property var modelData
            readonly property bool lineBreak: modelData.kind === "break"
            readonly property bool block: item !== null && item.block === true

            baselineOffset: item ? item.baselineOffset : 0
            readonly property bool space: modelData.kind === "space"
            sourceComponent: modelData.kind === "math" ? mathItem : modelData.kind === "break" ? breakItem : modelData.kind === "space" ? spaceItem : textItem

            Component {
                id: textItem

                Text {
                    readonly property bool block: false

                    text: modelData.value
                    color: root.textColor
                    font.pixelSize: modelData.kind === "mathtext" ? root.mathTextSize : root.fontSize
                    font.family: root.fontFamily.length > 0 ? root.fontFamily : Qt.application.font.family
                    font.weight: root.fontWeight
                    lineHeight: root.lineHeight
                    lineHeightMode: Text.FixedHeight
                }
            }

            Component {
                id: mathItem

                MathView {
                    tex: modelData.tex
                    display: false
                    color: root.mathColor
                    baseFontSize: root.fontSize
                    readerScale: root.readerScale
                }
            }

            Component {
                id: spaceItem

                Item {
                    readonly property bool block: false

                    implicitWidth: spaceMetrics.advanceWidth(" ")
                    implicitHeight: root.lineHeight
                }
            }

            Component {
                id: breakItem

                Item {
                    readonly property bool block: false

                    implicitHeight: root.lineHeight
                }
            }
        }
    }
}
