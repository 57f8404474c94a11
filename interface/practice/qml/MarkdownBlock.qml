import QtQuick
import Korvana.Style
import Korvana.Practice

// One markdown block; nested blocks (lists, quotes, footnotes) load this file again.
Loader {
    id: root

    property var block: ({})
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme

    readonly property var headingSizes: [Tokens.textHeadline, Tokens.textTitle, Tokens.textBodyLarge, Tokens.textBody, Tokens.textBody, Tokens.textLabel]

    sourceComponent: {
        switch (block.type) {
        case "paragraph":
        case "heading":
            return inlineBlock;
        case "code":
            return codeBlock;
        case "math":
            return mathBlock;
        case "list":
            return listBlock;
        case "quote":
        case "group":
            return quoteBlock;
        case "rule":
            return ruleBlock;
        case "table":
            return tableBlock;
        case "footnote":
            return footnoteBlock;
        }
        return null;
    }

    // Each kind of block reads its block, theme and width from the loader it is loaded into (its parent).
    Component {
        id: inlineBlock

        MarkdownInline {
            id: inlineText

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: inlineText.host.width
            block: inlineText.host.block
            theme: inlineText.host.theme
            fontSize: inlineText.host.block.type === "heading" ? inlineText.host.headingSizes[Math.min(5, inlineText.host.block.level - 1)] : inlineText.host.theme.fontSize
            lineHeight: inlineText.host.block.type === "heading" ? Math.round(fontSize * Tokens.lineHeightHeading) : inlineText.host.theme.lineHeight
            bold: inlineText.host.block.type === "heading"
        }
    }

    Component {
        id: codeBlock

        Rectangle {
            id: code

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: code.host.width
            implicitHeight: codeText.implicitHeight + 20
            color: code.host.theme.panelColor
            border.color: code.host.theme.borderColor
            radius: Tokens.radiusSmall

            Flickable {
                anchors.fill: parent
                anchors.margins: Tokens.space2
                contentWidth: codeText.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                interactive: contentWidth > width
                clip: true

                Text {
                    id: codeText

                    text: code.host.block.text
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: Math.max(Tokens.textCaption, code.host.theme.fontSize * 0.85)
                    color: code.host.theme.textColor
                }
            }
        }
    }

    Component {
        id: mathBlock

        MathView {
            id: math

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: math.host.width
            tex: math.host.block.tex
            display: true
            color: math.host.theme.mathColor
            baseFontSize: math.host.theme.fontSize
            readerScale: math.host.theme.readerScale
        }
    }

    Component {
        id: listBlock

        MarkdownList {
            id: list

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: list.host.width
            items: list.host.block.items
            theme: list.host.theme
        }
    }

    Component {
        id: quoteBlock

        Item {
            id: quote

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: quote.host.width
            implicitHeight: quoteColumn.implicitHeight + Tokens.space2

            Rectangle {
                width: quote.host.block.type === "quote" ? 3 : 0
                height: parent.height
                color: quote.host.theme.borderColor
            }

            MarkdownBlocks {
                id: quoteColumn

                x: quote.host.block.type === "quote" ? 14 : 0
                y: 4
                width: parent.width - x
                spacing: Tokens.space2
                blocks: quote.host.block.blocks
                theme: quote.host.theme
            }
        }
    }

    Component {
        id: ruleBlock

        Item {
            id: rule

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: rule.host.width
            implicitHeight: Tokens.space3

            Rectangle {
                y: 6
                width: parent.width
                height: 1
                color: rule.host.theme.borderColor
            }
        }
    }

    Component {
        id: tableBlock

        Flickable {
            id: tableScroll

            readonly property MarkdownBlock host: parent as MarkdownBlock
            readonly property int columns: Math.max(1, tableScroll.host.block.columns)
            readonly property real cellWidth: Math.max(90, tableScroll.host.width / columns)

            width: tableScroll.host.width
            implicitHeight: table.implicitHeight
            contentWidth: table.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            clip: true

            MarkdownTable {
                id: table

                rows: tableScroll.host.block.rows
                theme: tableScroll.host.theme
                cellWidth: tableScroll.cellWidth
            }
        }
    }

    Component {
        id: footnoteBlock

        Row {
            id: footnote

            readonly property MarkdownBlock host: parent as MarkdownBlock

            width: footnote.host.width
            spacing: Tokens.space2

            Text {
                id: label

                text: "[" + footnote.host.block.label + "]"
                color: footnote.host.theme.mutedColor
                font.pixelSize: Math.max(11, footnote.host.theme.fontSize * 0.8)
            }

            MarkdownBlocks {
                width: footnote.host.width - label.width - Tokens.space2
                blocks: footnote.host.block.blocks
                theme: footnote.host.theme
            }
        }
    }
}
