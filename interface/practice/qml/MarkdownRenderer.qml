import QtQuick
import Korvana.Style
import Korvana.Practice

// GitHub-flavoured markdown with maths, drawn natively from the parsed block tree.
Column {
    id: root

    // Markdown after preProcessMarkdown.
    property string text
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property color mutedColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.65)
    property color panelColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.06)
    property color borderColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.18)
    property color linkColor: Tokens.accentText
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    spacing: Math.round(fontSize * 0.6)

    Repeater {
        model: ContentTransforms.markdownBlocks(root.text, root.panelColor.toString(), root.linkColor.toString())

        delegate: MarkdownBlock {
            required property var modelData
            // The renderer this block sits in: its width and its settings (the theme) apply.
            readonly property MarkdownRenderer renderer: parent as MarkdownRenderer

            width: renderer.width
            block: modelData
            theme: renderer
        }
    }
}
