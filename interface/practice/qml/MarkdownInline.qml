import QtQuick
import Korvana.Style
import Korvana.Practice

// Inline content of a paragraph, heading or table cell: one rich text when it holds no maths,
// else a wrapping baseline-aligned row of words and formulas.
Item {
    id: root

    property var block: ({})
    property var theme
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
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
        font.family: root.theme.fontFamily.length > 0 ? root.theme.fontFamily : Application.font.family
        lineHeight: root.lineHeight
        lineHeightMode: Text.FixedHeight
        onLinkActivated: link => ContentTransforms.openLink(link)

        HoverHandler {
            cursorShape: richText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }

    MarkdownInlineFlow {
        id: flow

        visible: root.block.hasMath
        width: root.width
        pieces: root.block.hasMath ? root.block.pieces : []
        theme: root.theme
        fontSize: root.fontSize
        lineHeight: root.lineHeight
        bold: root.bold
    }
}
