import QtQuick
import Korvana.Style
import Korvana.Components

// The source filter chips of the written-question list: each with its count; the current one ticked.
Flow {
    id: strip

    // SubjectiveListLogic.chips: {filter, text}.
    property var chips: []
    property string current: "ALL"

    signal chosen(string filter)

    spacing: Tokens.space2

    Repeater {
        model: strip.chips

        FilterChip {
            required property var modelData
            readonly property SubjectiveFilterChips owner: parent as SubjectiveFilterChips

            objectName: "filter-" + modelData.filter
            text: modelData.text
            checked: owner !== null && owner.current === modelData.filter
            onClicked: {
                if (owner)
                    owner.chosen(modelData.filter);
                // The tick follows the chosen filter, not the press.
                checked = Qt.binding(() => owner !== null && owner.current === modelData.filter);
            }
        }
    }
}
