import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The course map beside a module ("Course Map"): a link back to the course, the number of top-level
// modules, and the tree with BOOK and UNIT headings and the current module highlighted and scrolled
// into view. Choosing the current module only reports `dismissed`.
Column {
    id: map

    objectName: "courseMap"

    property var topLevel: []
    property string currentId
    property string language: "np"
    // Off where the container already says "Course Map" (the drawer).
    property bool showTitle: true

    readonly property var rows: CourseContent.courseMapRows(topLevel, currentId, language)

    signal backToCourse
    signal moduleChosen(string moduleId)
    signal dismissed

    spacing: Tokens.space2

    ListRow {
        objectName: "backToCourse"
        width: map.width
        iconName: "arrow-left"
        text: I18n.choose("Back to Course", "कोर्समा फर्कनुहोस्")
        onClicked: map.backToCourse()
    }
    Text {
        visible: map.showTitle
        leftPadding: Tokens.space3
        text: I18n.choose("Course Map", "कोर्स नक्सा")
        color: Tokens.textPrimary
        font.pixelSize: Tokens.textBodyLarge
        font.weight: Tokens.weightSemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        leftPadding: Tokens.space3
        text: map.topLevel.length + I18n.choose(" Modules", " मोड्युल")
        color: Tokens.textSecondary
        font.pixelSize: Tokens.textLabel
    }

    ListView {
        id: tree

        objectName: "courseMapTree"
        width: map.width
        height: map.height - y
        clip: true
        model: map.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }
        Component.onCompleted: Qt.callLater(tree.showCurrent)
        onCountChanged: Qt.callLater(tree.showCurrent)

        function showCurrent() {
            for (let i = 0; i < map.rows.length; ++i) {
                if (map.rows[i].current) {
                    tree.positionViewAtIndex(i, ListView.Contain);
                    return;
                }
            }
        }

        delegate: Loader {
            required property var modelData
            width: ListView.view.width
            sourceComponent: modelData.kind === "heading" ? heading : entry
            onLoaded: item.row = modelData
        }
    }

    Component {
        id: heading

        Text {
            property var row: ({})
            leftPadding: Tokens.space3 + row.indent
            topPadding: Tokens.space2
            text: row.title || ""
            elide: Text.ElideRight
            color: Tokens.textSecondary
            font.pixelSize: Tokens.textLabel
            font.weight: Tokens.weightSemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Component {
        id: entry

        ListRow {
            property var row: ({})
            objectName: "map-" + row.id
            indent: row.indent
            text: row.title || ""
            iconName: row.locked ? "lock" : row.icon || ""
            highlighted: row.current === true
            Accessible.name: text + (row.current ? ", current" : "")
            onClicked: row.current ? map.dismissed() : map.moduleChosen(row.id)
        }
    }
}
