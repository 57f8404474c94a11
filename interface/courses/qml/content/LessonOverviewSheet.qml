import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The lesson overview sheet, headed by the lesson title: its sections (past questions, practice and
// review, guided answers, study notes) from CourseContent.lessonOverview. Every choice closes the sheet
// first and then reports the path to open.
Sheet {
    id: sheet

    objectName: "lessonOverviewSheet"

    // {comingSoon, title, message, sections}
    property var overview: ({})
    // The lesson's notes for "Study Notes": null while they load.
    property var notes: null

    signal chosen(string path)
    signal noteChosen(var note, int index)

    function choose(path) {
        close();
        Qt.callLater(sheet.chosen, path);
    }

    Column {
        width: parent.width
        visible: sheet.overview.comingSoon === true
        spacing: Tokens.space2
        Text {
            width: parent.width
            text: sheet.overview.title || ""
            font.pixelSize: Tokens.textBodyLarge
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: sheet.overview.message || ""
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: sheet.overview.sections || []

        delegate: Column {
            id: section

            required property var modelData
            width: sheet.availableWidth
            spacing: Tokens.space1

            RowLayout {
                width: parent.width
                SectionHeader {
                    Layout.fillWidth: true
                    title: section.modelData.title
                }
                Badge {
                    visible: section.modelData.badge !== ""
                    text: section.modelData.badge
                    tone: "accent"
                }
            }

            Repeater {
                model: section.modelData.entries
                ListRow {
                    required property var modelData
                    objectName: "overview-" + section.modelData.kind + "-" + modelData.kind
                    width: section.width
                    text: modelData.title
                    subtitle: modelData.caption
                    showChevron: true
                    onClicked: sheet.choose(modelData.path)
                }
            }

            // Study notes: read when the sheet opens.
            Skeleton {
                visible: section.modelData.kind === "notes" && sheet.notes === null
                width: parent.width
                height: Tokens.space8
            }
            Text {
                visible: section.modelData.kind === "notes" && sheet.notes !== null && sheet.notes.length === 0
                text: I18n.choose("No notes available.", "नोट उपलब्ध छैन।")
                font.pixelSize: Tokens.textBody
                color: Tokens.textMuted
            }
            Repeater {
                model: section.modelData.kind === "notes" && sheet.notes ? sheet.notes : []
                ListRow {
                    required property var modelData
                    required property int index
                    objectName: "overview-note-" + index
                    width: section.width
                    iconName: "file-text"
                    text: I18n.pick(modelData.title) || I18n.choose("Note ", "नोट ") + (index + 1)
                    showChevron: true
                    onClicked: {
                        sheet.close();
                        Qt.callLater(sheet.noteChosen, modelData, index);
                    }
                }
            }
        }
    }
}
