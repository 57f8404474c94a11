import QtQuick
import Korvana.Practice

// Nested markdown blocks (of a list item, a quote or a footnote), one under another.
Column {
    id: column

    property var blocks: []
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme

    Repeater {
        model: column.blocks

        // Loaded by address: MarkdownBlock holds this column, so naming its type here would be a cycle.
        delegate: Loader {
            id: nested

            required property var modelData
            // The column this block sits in: it gives the theme.
            readonly property MarkdownBlocks owner: parent as MarkdownBlocks

            width: parent.width
            source: Qt.resolvedUrl("MarkdownBlock.qml")
            onLoaded: {
                item.width = Qt.binding(() => nested.width);
                item.theme = nested.owner.theme;
                item.block = nested.modelData;
            }
        }
    }
}
