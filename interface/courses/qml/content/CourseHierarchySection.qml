import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// "Course Content": the course's tree as accordions (nodes holding grouping nodes) and numbered
// cards (modules), with its own title language. In past-question mode cards carry their count and
// grouping nodes without past questions are left out. Which accordions are open is the caller's
// (the course store keeps them across visits).
Column {
    id: section

    objectName: "hierarchySection"

    property var topLevel: []
    property var expanded: []
    property bool pastMode: false
    property var pastCounts: ({})
    property string language: "np"

    // The accordion last opened or closed from here, focused again once the rows are rebuilt.
    property string focusId

    readonly property var rows: CourseContent.hierarchyRows(topLevel, expanded, language, pastMode, pastCounts)

    signal toggled(string nodeId)
    signal moduleChosen(string nodeId)

    visible: topLevel.length > 0
    spacing: Tokens.space2

    RowLayout {
        width: section.width
        SectionHeader {
            Layout.fillWidth: true
            title: I18n.t("papers.info.content")
        }
        SegmentedControl {
            objectName: "titleLanguage"
            model: ["EN", "ने"]
            currentIndex: section.language === "en" ? 0 : 1
            onActivated: index => section.language = index === 0 ? "en" : "np"
        }
    }

    Repeater {
        model: section.rows

        // The rows are drawn again when an accordion opens or closes: the keyboard stays on it.
        delegate: Loader {
            required property var modelData
            x: modelData.depth * Tokens.space4
            width: section.width - x
            sourceComponent: modelData.kind === "accordion" ? accordion : card
            onLoaded: {
                item.row = modelData;
                if (modelData.id === section.focusId)
                    item.forceActiveFocus(Qt.TabFocusReason);
            }
        }
    }

    Component {
        id: accordion

        TreeRow {
            property var row: ({})
            objectName: "accordion-" + row.id
            text: row.title || ""
            iconName: row.icon || ""
            hasChildren: true
            expanded: row.expanded === true
            trailingText: section.pastMode ? row.count + " Qs" : ""
            onExpandToggled: {
                section.focusId = activeFocus ? row.id : "";
                section.toggled(row.id);
            }
        }
    }

    Component {
        id: card

        ListRow {
            property var row: ({})
            objectName: "card-" + row.id
            text: (row.index || "") + "  " + (row.title || "")
            subtitle: row.meta || ""
            iconName: row.locked ? "lock" : row.icon || ""
            trailingText: section.pastMode ? row.count + " Qs" : ""
            showChevron: !row.locked
            enabled: !row.locked
            Accessible.name: text + (row.locked ? ", locked" : "")
            onClicked: section.moduleChosen(row.id)
        }
    }
}
