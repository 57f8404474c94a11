import QtQuick
import Korvana.Style
import Korvana.Components

// One map of "Explore categories" (by year, commission, level, sector or organisation): its count of
// categories and, open, a row per category, largest first. Without access each row shows a lock.
Column {
    id: card

    required property var modelData
    property bool accessLocked: false
    property bool open: false

    signal lockedPressed
    signal rowChosen(string param, string name, int count)

    objectName: "category-" + modelData.key
    spacing: Tokens.space1

    TreeRow {
        width: parent.width
        objectName: "categoryCard-" + card.modelData.key
        text: card.modelData.icon + "  " + card.modelData.title
        subtitle: card.modelData.countLabel
        hasChildren: true
        expanded: card.open
        Accessible.name: card.modelData.title + ", " + card.modelData.countLabel
        onExpandToggled: open => card.open = open
    }

    Repeater {
        model: card.open ? card.modelData.rows : []
        delegate: ListRow {
            required property var modelData
            objectName: "categoryRow-" + modelData.name
            x: Tokens.space6
            width: card.width - x
            text: modelData.name
            subtitle: modelData.label
            iconName: card.accessLocked ? "lock" : ""
            showChevron: !card.accessLocked
            Accessible.name: text + ", " + subtitle + (card.accessLocked ? ", locked" : "")
            onClicked: {
                if (card.accessLocked)
                    card.lockedPressed();
                else
                    card.rowChosen(card.modelData.param, modelData.name, modelData.count);
            }
        }
    }
}
