import QtQuick
import Korvana.Practice

// The rows of a markdown table, every cell cellWidth wide.
Column {
    id: table

    property var rows: []
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme
    property real cellWidth: 90

    Repeater {
        model: table.rows

        delegate: MarkdownTableRow {
            required property var modelData
            required property int index
            // The table this row sits in: it gives the cell width and the theme.
            readonly property MarkdownTable owner: parent as MarkdownTable

            cells: modelData.cells
            header: modelData.header
            striped: index % 2 !== 0
            theme: owner.theme
            cellWidth: owner.cellWidth
        }
    }
}
