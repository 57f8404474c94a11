import QtQuick
import Korvana.Style
import Korvana.Practice

// One markdown block; nested blocks (lists, quotes, footnotes) load this file again.
Loader {
    id: root

    property var block: ({})
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme

    readonly property var headingSizes: [24, 20, 18, 16, 15, 14]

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

    Component {
        id: inlineBlock

        MarkdownInline {
            width: root.width
            block: root.block
            theme: root.theme
            fontSize: root.block.type === "heading" ? root.headingSizes[Math.min(5, root.block.level - 1)] : root.theme.fontSize
            lineHeight: root.block.type === "heading" ? Math.round(fontSize * 1.35) : root.theme.lineHeight
            bold: root.block.type === "heading"
        }
    }

    Component {
        id: codeBlock

        Rectangle {
            width: root.width
            implicitHeight: codeText.implicitHeight + 20
            color: root.theme.panelColor
            border.color: root.theme.borderColor
            radius: 6

            Flickable {
                anchors.fill: parent
                anchors.margins: Tokens.space2
                contentWidth: codeText.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                interactive: contentWidth > width
                clip: true

                Text {
                    id: codeText

                    text: root.block.text
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: Math.max(12, root.theme.fontSize * 0.85)
                    color: root.theme.textColor
                }
            }
        }
    }

    Component {
        id: mathBlock

        MathView {
            width: root.width
            tex: root.block.tex
            display: true
            color: root.theme.mathColor
            baseFontSize: root.theme.fontSize
            readerScale: root.theme.readerScale
        }
    }

    Component {
        id: listBlock

        Column {
            width: root.width
            spacing: 4

            Repeater {
                model: root.block.items

                delegate: Row {
                    required property var modelData

                    spacing: 8

                    Text {
                        id: bullet

                        text: modelData.task ? (modelData.checked ? "☑" : "☐") : "•"
                        color: root.theme.textColor
                        font.pixelSize: root.theme.fontSize
                        lineHeight: root.theme.lineHeight
                        lineHeightMode: Text.FixedHeight
                    }

                    Column {
                        width: root.width - bullet.width - 8
                        spacing: 4

                        Repeater {
                            model: modelData.blocks

                            delegate: Loader {
                                required property var modelData

                                width: parent.width
                                source: Qt.resolvedUrl("MarkdownBlock.qml")
                                onLoaded: {
                                    item.width = Qt.binding(() => width);
                                    item.theme = root.theme;
                                    item.block = modelData;
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: quoteBlock

        Item {
            width: root.width
            implicitHeight: quoteColumn.implicitHeight + 8

            Rectangle {
                width: root.block.type === "quote" ? 3 : 0
                height: parent.height
                color: root.theme.borderColor
            }

            Column {
                id: quoteColumn

                x: root.block.type === "quote" ? 14 : 0
                y: 4
                width: parent.width - x
                spacing: 6

                Repeater {
                    model: root.block.blocks

                    delegate: Loader {
                        required property var modelData

                        width: parent.width
                        source: Qt.resolvedUrl("MarkdownBlock.qml")
                        onLoaded: {
                            item.width = Qt.binding(() => width);
                            item.theme = root.theme;
                            item.block = modelData;
                        }
                    }
                }
            }
        }
    }

    Component {
        id: ruleBlock

        Item {
            width: root.width
            implicitHeight: 13

            Rectangle {
                y: 6
                width: parent.width
                height: 1
                color: root.theme.borderColor
            }
        }
    }

    Component {
        id: tableBlock

        Flickable {
            id: tableScroll

            readonly property int columns: Math.max(1, root.block.columns)
            readonly property real cellWidth: Math.max(90, root.width / columns)

            width: root.width
            implicitHeight: table.implicitHeight
            contentWidth: table.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            clip: true

            Column {
                id: table

                Repeater {
                    model: root.block.rows

                    delegate: Row {
                        id: tableRow

                        required property var modelData
                        required property int index

                        Repeater {
                            model: tableRow.modelData.cells

                            delegate: Rectangle {
                                required property var modelData

                                width: tableScroll.cellWidth
                                height: Math.max(cellText.implicitHeight + 12, rowHeight.value)
                                color: tableRow.modelData.header ? root.theme.panelColor : (tableRow.index % 2 === 0 ? Qt.rgba(0, 0, 0, 0) : Qt.rgba(root.theme.panelColor.r, root.theme.panelColor.g, root.theme.panelColor.b, root.theme.panelColor.a / 2))
                                border.color: root.theme.borderColor
                                border.width: 1

                                MarkdownInline {
                                    id: cellText

                                    x: 6
                                    y: 6
                                    width: parent.width - 12
                                    block: modelData
                                    theme: root.theme
                                    fontSize: Math.max(10, 0.75 * root.theme.fontSize)
                                    lineHeight: Math.round(fontSize * 1.4)
                                    bold: tableRow.modelData.header
                                    alignment: modelData.align === "center" ? Text.AlignHCenter : modelData.align === "right" ? Text.AlignRight : Text.AlignLeft
                                }
                            }
                        }

                        // Cells of a row share the tallest height.
                        QtObject {
                            id: rowHeight

                            property real value: {
                                let h = 0;
                                for (let i = 0; i < tableRow.children.length; ++i) {
                                    const c = tableRow.children[i];
                                    if (c.children.length > 0 && c.children[0].implicitHeight !== undefined)
                                        h = Math.max(h, c.children[0].implicitHeight + 12);
                                }
                                return h;
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: footnoteBlock

        Row {
            width: root.width
            spacing: 6

            Text {
                id: label

                text: "[" + root.block.label + "]"
                color: root.theme.mutedColor
                font.pixelSize: Math.max(11, root.theme.fontSize * 0.8)
            }

            Column {
                width: root.width - label.width - 6

                Repeater {
                    model: root.block.blocks

                    delegate: Loader {
                        required property var modelData

                        width: parent.width
                        source: Qt.resolvedUrl("MarkdownBlock.qml")
                        onLoaded: {
                            item.width = Qt.binding(() => width);
                            item.theme = root.theme;
                            item.block = modelData;
                        }
                    }
                }
            }
        }
    }
}
