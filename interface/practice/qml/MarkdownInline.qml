import QtQuick
import Korvana.Practice

// Inline content of a paragraph, heading or table cell: one rich text when it holds no maths,
// else a wrapping baseline-aligned row of words and formulas.
Item {
    id: root

    property var block: ({})
    property var theme
    property real fontSize: 17
    property real lineHeight: 26
    property bool bold: false
    property int alignment: Text.AlignLeft

    implicitHeight: block.hasMath ? flow.implicitHeight : richText.implicitHeight

    Text {
        id: richText

        visible: !root.block.hasMath
        width: root.width
        text: root.block.hasMath ? "" : root.block.html
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        horizontalAlignment: root.alignment
        color: root.theme.textColor
        linkColor: root.theme.linkColor
        font.pixelSize: root.fontSize
        font.bold: root.bold
        font.weight: root.bold ? Font.Bold : root.theme.fontWeight
        font.family: root.theme.fontFamily.length > 0 ? root.theme.fontFamily : Qt.application.font.family
        lineHeight: root.lineHeight
        lineHeightMode: Text.FixedHeight
        onLinkActivated: link => ContentTransforms.openLink(link)

        HoverHandler {
            cursorShape: richText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }

    BaselineFlow {
        id: flow

        visible: root.block.hasMath
        width: root.width
        spacing: 0

        FontMetrics {
            id: spaceMetrics
            font.pixelSize: root.fontSize
            font.bold: root.bold
            font.family: root.theme.fontFamily.length > 0 ? root.theme.fontFamily : Qt.application.font.family
        }

        Repeater {
            model: root.block.hasMath ? root.block.pieces : []

            delegate: Loader {
                required property var modelData
                readonly property bool lineBreak: modelData.kind === "break"
                readonly property bool space: modelData.kind === "space"
                readonly property bool block: item !== null && item.block === true

                baselineOffset: item ? item.baselineOffset : 0
                sourceComponent: modelData.kind === "math" ? mathPiece : modelData.kind === "break" ? breakPiece : modelData.kind === "space" ? spacePiece : textPiece

                Component {
                    id: textPiece

                    Text {
                        text: modelData.kind === "space" ? " " : modelData.html
                        textFormat: Text.RichText
                        color: root.theme.textColor
                        linkColor: root.theme.linkColor
                        font.pixelSize: root.fontSize
                        font.bold: root.bold
                        font.family: root.theme.fontFamily.length > 0 ? root.theme.fontFamily : Qt.application.font.family
                        lineHeight: root.lineHeight
                        lineHeightMode: Text.FixedHeight
                        onLinkActivated: link => ContentTransforms.openLink(link)
                    }
                }

                Component {
                    id: mathPiece

                    MathView {
                        tex: modelData.tex
                        color: root.theme.mathColor
                        baseFontSize: root.theme.fontSize
                        readerScale: root.theme.readerScale
                    }
                }

                Component {
                    id: spacePiece

                    Item {
                        implicitWidth: spaceMetrics.advanceWidth(" ")
                        implicitHeight: root.lineHeight
                    }
                }

                Component {
                    id: breakPiece

                    Item {
                        implicitHeight: root.lineHeight
                    }
                }
            }
        }
    }
}
