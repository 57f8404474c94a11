import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The contents panel ("Contents"): the module's lessons as entries under their headings. An entry
// shows a lock when it is not open to the reader, progress while it opens and a mark when it is the
// current lesson, which is scrolled into view.
Rectangle {
    id: panel

    property var rows: []
    property bool showTitle: true

    signal lessonChosen(string id)

    color: Tokens.surface

    Rectangle {
        anchors.right: parent.right
        width: Tokens.borderWidth
        height: parent.height
        color: Tokens.border
        visible: panel.showTitle
    }

    Text {
        id: heading

        x: Tokens.space4
        y: Tokens.space4
        visible: panel.showTitle
        text: I18n.choose("Contents", "विषयसूची")
        color: Tokens.textPrimary
        font.pixelSize: Tokens.textTitle
        font.weight: Tokens.weightSemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ListView {
        id: list

        objectName: "noteContentsList"
        anchors.fill: parent
        anchors.topMargin: panel.showTitle ? heading.implicitHeight + 2 * Tokens.space4 : 0
        anchors.leftMargin: Tokens.space2
        anchors.rightMargin: Tokens.space2
        clip: true
        model: panel.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: {
            for (let i = 0; i < panel.rows.length; ++i) {
                if (panel.rows[i].current)
                    return i;
            }
            return -1;
        }
        onCurrentIndexChanged: if (currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain)

        delegate: ListRow {
            required property var modelData
            required property int index
            readonly property ListView listView: ListView.view as ListView
            readonly property NoteSidebar owner: listView ? listView.parent as NoteSidebar : null

            objectName: "contents-" + modelData.id
            width: ListView.view.width
            indent: modelData.level * Tokens.space3
            text: modelData.title
            enabled: !modelData.heading
            font.weight: modelData.heading ? Tokens.weightSemiBold : Tokens.weightRegular
            highlighted: modelData.current
            iconName: modelData.heading ? "" : modelData.locked ? "lock" : modelData.current ? "check" : "file-text"
            trailingText: modelData.loading ? KitText.loading : ""
            Accessible.name: modelData.title + (modelData.locked ? ", locked" : "") + (modelData.current ? ", current" : "")
            onClicked: owner.lessonChosen(modelData.id)
        }
    }
}
