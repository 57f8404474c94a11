import QtQuick
import QtQuick.Controls
import Korvana.Style

// The viewer's question list: "Q<n>." with the text (two lines at most) and its badges; the current
// entry is highlighted and kept in view. Choosing an entry asks for it through `chosen`.
ListView {
    id: entries

    signal chosen(string questionId)

    clip: true
    spacing: Tokens.space1
    boundsBehavior: Flickable.StopAtBounds
    highlightFollowsCurrentItem: false
    onCurrentIndexChanged: {
        if (currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain);
    }
    ScrollBar.vertical: ScrollBar {
    }

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        readonly property SubjectiveEntryList owner: ListView.view as SubjectiveEntryList

        objectName: "entry-" + modelData.id
        width: owner ? owner.width : 0
        highlighted: modelData.current === true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.ListItem
        Accessible.name: modelData.text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: {
            if (owner)
                owner.chosen(modelData.id);
        }

        contentItem: Column {
            spacing: Tokens.space1
            Text {
                width: parent.width
                text: entry.modelData.text
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: Tokens.textPrimary
                font.pixelSize: Tokens.textLabel
                font.weight: entry.highlighted ? Tokens.weightSemiBold : Tokens.weightRegular
            }
            Text {
                width: parent.width
                text: entry.modelData.badges
                elide: Text.ElideRight
                color: Tokens.textMuted
                font.pixelSize: Tokens.textCaption
            }
        }
    }
}
