import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// "Full Exam Papers": the course's papers by paper number, subject and commission, all closed at
// first. A paper entry opens its paper screen, or "Access required" while locked.
Column {
    id: tree

    property PaperScreenData store

    readonly property bool loading: !store || !store.papers || store.papers.isPending
    readonly property int paperCount: store && store.papers && store.papers.isSuccess ? (store.papers.data || []).length : 0
    readonly property var rows: store && store.papers && store.expandedKeys && (store.papers.status + store.accessLocked) !== "" ? store.treeRows() : []

    signal lockedPressed
    signal paperChosen(string path)

    objectName: "paperTree"
    visible: loading || paperCount > 0
    spacing: Tokens.space2

    SectionHeader {
        width: parent.width
        title: I18n.t("papers.hub.papers")
    }
    Text {
        width: parent.width
        text: tree.loading ? I18n.t("papers.hub.papers_loading") : I18n.t("papers.hub.papers_caption")
        font.pixelSize: Tokens.textLabel
        color: Tokens.textSecondary
        wrapMode: Text.Wrap
    }

    Repeater {
        model: tree.rows

        delegate: Loader {
            required property var modelData

            x: modelData.depth * Tokens.space4
            width: tree.width - x
            sourceComponent: modelData.kind === "entry" ? entry : group
            onLoaded: item.row = modelData
        }
    }

    Component {
        id: group

        TreeRow {
            property var row: ({})
            objectName: "paperGroup-" + row.key
            text: row.label || ""
            subtitle: row.countLabel || ""
            iconName: row.kind === "paper" ? "book-open" : row.kind === "subject" ? "layers" : "folder"
            hasChildren: true
            expanded: row.expanded === true
            Accessible.name: text + ", " + subtitle
            onExpandToggled: {
                const key = row.key;
                tree.store.toggle(key);
                Qt.callLater(tree.refocus, key);
            }
        }
    }

    Component {
        id: entry

        ListRow {
            property var row: ({})
            objectName: "paperEntry-" + row.code
            text: row.title || ""
            subtitle: row.meta || ""
            iconName: row.locked ? "lock" : "file-text"
            showChevron: !row.locked
            Accessible.name: text + ", " + subtitle + (row.locked ? ", locked" : "")
            onClicked: {
                if (row.locked)
                    tree.lockedPressed();
                else
                    tree.paperChosen(tree.store.paperPath(row.code, row.title));
            }
        }
    }

    // The rows are drawn again when a group opens or closes: the keyboard goes back to that group.
    function refocus(key) {
        for (let i = 0; i < children.length; ++i) {
            const loader = children[i];
            if (loader.item && loader.item.row && loader.item.row.key === key) {
                loader.item.forceActiveFocus(Qt.TabFocusReason);
                return;
            }
        }
    }
}
