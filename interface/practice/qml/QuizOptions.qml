import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Practice

// The options of the question on screen; a press answers it through the session.
ColumnLayout {
    id: options

    property McqSession session
    property var answers: []
    property bool hasMath: false
    property string language: "np"

    signal imageRequested(string url)

    spacing: Tokens.space3

    Repeater {
        objectName: "quizOptions"
        // By count: the next question's options reuse these in place instead of being rebuilt.
        model: options.answers.length
        delegate: QuizOption {
            required property int index
            // The list this option sits in: it holds the session and the question's settings.
            readonly property QuizOptions owner: parent as QuizOptions
            readonly property var modelData: owner ? owner.answers[index] ?? ({}) : ({})

            objectName: "quizOption" + (index + 1)
            Layout.fillWidth: true
            number: index + 1
            answer: modelData
            hasMath: owner.hasMath
            language: owner.language
            answered: owner.session.isAnswered
            selectedOption: owner.session.selectedAnswerId === modelData.id
            markedWrong: owner.session.wrongAnswerIds.indexOf(modelData.id) >= 0
            onClicked: owner.session.handleSelectAnswer(modelData.id)
            onImageRequested: url => owner.imageRequested(url)
        }
    }
}
