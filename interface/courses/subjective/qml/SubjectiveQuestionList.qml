import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Frame

// The rows of the written-question list: section headings and question cards (groups with their
// similar questions, standalone questions). `hideRequested` / `showRequested` follow the scrolling:
// down by more than 3 units a step hides the screen's header, up or at the top brings it back.
ListView {
    id: list

    // SubjectiveListLogic.rows.
    property var rows: []
    property string language: "np"
    property real lastY: 0

    signal questionPressed(var question)
    signal hideRequested
    signal showRequested

    objectName: "subjectiveList"
    clip: true
    spacing: Tokens.space3
    boundsBehavior: Flickable.StopAtBounds
    model: rows
    ScrollBar.vertical: ScrollBar {
    }

    onContentYChanged: {
        const step = contentY - lastY;
        if (contentY <= 0 || step < 0)
            showRequested();
        else if (step > 3)
            hideRequested();
        lastY = contentY;
    }

    delegate: Item {
        id: entry

        required property var modelData
        readonly property SubjectiveQuestionList owner: ListView.view as SubjectiveQuestionList

        objectName: "row-" + modelData.key
        width: owner ? owner.width : 0
        implicitHeight: modelData.kind === "section" ? heading.implicitHeight : card.implicitHeight
        height: implicitHeight

        Text {
            id: heading

            visible: entry.modelData.kind === "section"
            width: parent.width
            topPadding: Tokens.space2
            text: entry.modelData.title || ""
            color: Tokens.textPrimary
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        SubjectiveQuestionCard {
            id: card

            visible: entry.modelData.kind !== "section"
            width: parent.width
            row: visible ? entry.modelData : ({})
            language: entry.owner ? entry.owner.language : "np"
            similarText: I18n.choose("Similar Questions", "मिल्दाजुल्दा प्रश्नहरू")
            onQuestionPressed: question => {
                if (entry.owner)
                    entry.owner.questionPressed(question);
            }
        }
    }
}
