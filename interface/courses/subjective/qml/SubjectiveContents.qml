import QtQuick
import Korvana.Style
import Korvana.Components

// The module's lessons for the written-question list ("Contents"): headings indented by level and
// lesson entries; the current lesson is marked and a locked one shows a lock and does not respond.
Column {
    id: contents

    // SubjectiveListLogic.lessonNavigation(...).outline; null while the module is not loaded.
    property var outline: null
    property string loadingText: "Loading…"

    signal lessonChosen(var entry)

    spacing: Tokens.space1

    Text {
        visible: contents.outline === null
        text: contents.loadingText
        color: Tokens.textMuted
        font.pixelSize: Tokens.textBody
    }

    Repeater {
        model: contents.outline || []

        Item {
            id: entry

            required property var modelData
            readonly property SubjectiveContents owner: parent as SubjectiveContents

            width: owner ? owner.width : 0
            implicitHeight: modelData.heading ? heading.implicitHeight : lesson.implicitHeight

            Text {
                id: heading

                visible: entry.modelData.heading === true
                width: parent.width
                leftPadding: Tokens.space3 + entry.modelData.level * Tokens.space4
                topPadding: Tokens.space2
                text: entry.modelData.title
                color: Tokens.textSecondary
                font.pixelSize: Tokens.textLabel
                font.weight: Tokens.weightSemiBold
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ListRow {
                id: lesson

                objectName: "contents-" + entry.modelData.id
                visible: entry.modelData.heading !== true
                width: parent.width
                indent: entry.modelData.level * Tokens.space4
                text: entry.modelData.title
                iconName: entry.modelData.locked ? "lock" : "file-text"
                highlighted: entry.modelData.current === true
                Accessible.name: entry.modelData.title + (entry.modelData.locked ? ", locked" : "")
                onClicked: {
                    if (entry.owner)
                        entry.owner.lessonChosen(entry.modelData);
                }
            }
        }
    }
}
