import QtQuick
import Korvana.Style
import Korvana.Practice

// One row of a markdown table. Cells of a row share the tallest height.
Row {
    id: row

    property var cells: []
    property bool header: false
    // Every second body row is shaded.
    property bool striped: false
    // The MarkdownRenderer whose sizes and colours apply.
    property var theme
    property real cellWidth: 90

    readonly property real cellHeight: {
        let h = 0;
        for (let i = 0; i < row.children.length; ++i) {
            const c = row.children[i];
            if (c.children.length > 0 && c.children[0].implicitHeight !== undefined)
                h = Math.max(h, c.children[0].implicitHeight + 12);
        }
        return h;
    }

    Repeater {
        model: row.cells

        delegate: Rectangle {
            id: cell

            required property var modelData
            // The row this cell sits in: it gives the size, the shading and the theme.
            readonly property MarkdownTableRow owner: parent as MarkdownTableRow

            width: cell.owner.cellWidth
            height: Math.max(cellText.implicitHeight + 12, cell.owner.cellHeight)
            color: cell.owner.header ? cell.owner.theme.panelColor : (!cell.owner.striped ? Qt.rgba(0, 0, 0, 0) : Qt.rgba(cell.owner.theme.panelColor.r, cell.owner.theme.panelColor.g, cell.owner.theme.panelColor.b, cell.owner.theme.panelColor.a / 2))
            border.color: cell.owner.theme.borderColor
            border.width: Tokens.borderWidth

            MarkdownInline {
                id: cellText

                x: Tokens.space2
                y: Tokens.space2
                width: parent.width - 2 * Tokens.space2
                block: cell.modelData
                theme: cell.owner.theme
                fontSize: Math.max(Tokens.textCaption, 0.75 * cell.owner.theme.fontSize)
                lineHeight: Math.round(fontSize * 1.4)
                bold: cell.owner.header
                alignment: cell.modelData.align === "center" ? Text.AlignHCenter : cell.modelData.align === "right" ? Text.AlignRight : Text.AlignLeft
            }
        }
    }
}
