import QtQuick
import Korvana.Style
import Korvana.Practice

// The items of a markdown list: a bullet (or task box) beside each item's blocks.
Column {
    id: list

    property var items: []
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme

    spacing: Tokens.space1

    Repeater {
        model: list.items

        delegate: Row {
            id: entry

            required property var modelData
            // The list this item sits in: it gives the width and the theme.
            readonly property MarkdownList owner: parent as MarkdownList

            spacing: Tokens.space2

            Text {
                id: bullet

                text: entry.modelData.task ? (entry.modelData.checked ? "☑" : "☐") : "•"
                color: entry.owner.theme.textColor
                font.pixelSize: entry.owner.theme.fontSize
                lineHeight: entry.owner.theme.lineHeight
                lineHeightMode: Text.FixedHeight
            }

            MarkdownBlocks {
                width: entry.owner.width - bullet.width - Tokens.space2
                spacing: Tokens.space1
                blocks: entry.modelData.blocks
                theme: entry.owner.theme
            }
        }
    }
}
