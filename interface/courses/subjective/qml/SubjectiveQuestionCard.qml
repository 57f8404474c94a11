import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// One row of the written-question list: a numbered standalone question, or a group's parent with its
// similar questions under a divider, each child marked with a small diamond. Every question is a
// button of its own (Tab, Enter or Space; a focus ring while reached by key).
Rectangle {
    id: cardRoot

    // {kind, number, question, children} from SubjectiveListLogic.rows.
    property var row: ({})
    property string language: "np"
    property string similarText: "Similar Questions"

    signal questionPressed(var question)

    implicitHeight: column.implicitHeight + 2 * Tokens.space4
    radius: Tokens.radiusLarge
    color: Tokens.surface
    border.width: Tokens.borderWidth
    border.color: Tokens.border

    component QuestionButton: T.AbstractButton {
        id: button

        property var question: ({})
        property int number: 0
        property bool child: false
        property string language: "np"

        objectName: "question-" + (question.id || "")
        focusPolicy: Qt.StrongFocus
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: Tokens.space2
        Accessible.role: Accessible.Button
        Accessible.name: (number > 0 ? "Q" + number + ". " : "") + (question.text || "") + (question.locked ? ", locked" : "")
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: Tokens.radiusMedium
            color: button.hovered ? Tokens.surfaceHover : Tokens.transparent
            FocusRing {
                visible: button.visualFocus
                ringRadius: parent.radius
            }
        }

        contentItem: RowLayout {
            spacing: Tokens.space2

            Text {
                Layout.alignment: Qt.AlignTop
                visible: button.child
                text: "◆"
                color: Tokens.accent
                font.pixelSize: Tokens.textCaption
            }
            Text {
                Layout.alignment: Qt.AlignTop
                visible: button.number > 0
                text: "Q" + button.number + "."
                color: Tokens.accentText
                font.pixelSize: Tokens.textBody
                font.weight: Tokens.weightBold
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Tokens.space2

                // Plain text carries its marks in square brackets.
                Text {
                    objectName: "questionText"
                    Layout.fillWidth: true
                    visible: !button.question.rich
                    text: (button.question.text || "") + (button.question.marks ? " " + button.question.marks : "")
                    wrapMode: Text.Wrap
                    color: Tokens.textPrimary
                    font.pixelSize: Tokens.textBody
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: Tokens.lineHeightBody
                }
                ContentRenderer {
                    Layout.fillWidth: true
                    visible: button.question.rich === true
                    content: button.question.rich ? button.question.content : ""
                    hasMath: button.question.hasMath === true
                    hasMarkdown: button.question.hasMarkdown === true
                    language: button.language
                    fontSize: Tokens.textBody
                    lineHeight: Math.round(Tokens.textBody * Tokens.lineHeightBody)
                }
                Badge {
                    visible: button.question.rich === true && !!button.question.marks
                    text: button.question.marks || ""
                    tone: "accent"
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Tokens.space1
                    Repeater {
                        model: button.question.tags || []
                        Badge {
                            required property var modelData
                            objectName: "tag-" + modelData.name
                            text: modelData.text
                            tone: modelData.tone
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: Tokens.space4
        spacing: Tokens.space2

        QuestionButton {
            Layout.fillWidth: true
            question: cardRoot.row.question || ({})
            number: cardRoot.row.number || 0
            language: cardRoot.language
            onClicked: cardRoot.questionPressed(question)
        }

        RowLayout {
            Layout.fillWidth: true
            visible: (cardRoot.row.children || []).length > 0
            spacing: Tokens.space2
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Tokens.borderWidth
                color: Tokens.border
            }
            Text {
                text: cardRoot.similarText
                color: Tokens.textMuted
                font.pixelSize: Tokens.textCaption
                font.weight: Tokens.weightMedium
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Tokens.borderWidth
                color: Tokens.border
            }
        }

        Repeater {
            model: cardRoot.row.children || []
            QuestionButton {
                required property var modelData
                readonly property SubjectiveQuestionCard owner: parent ? parent.parent as SubjectiveQuestionCard : null
                Layout.fillWidth: true
                Layout.leftMargin: Tokens.space4
                question: modelData
                child: true
                language: owner ? owner.language : "np"
                onClicked: {
                    if (owner)
                        owner.questionPressed(question);
                }
            }
        }
    }
}
