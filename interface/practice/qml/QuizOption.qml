import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Practice

// One option of a question: the kit's answer button with the option's text drawn by the question
// renderer (never as markdown), its picture, and its own explanation once it matters.
AnswerOption {
    id: option

    property var answer: ({})
    property bool hasMath: false
    property string language: "en"
    property bool answered: false
    property bool selectedOption: false
    property bool markedWrong: false

    readonly property bool isCorrect: answer.is_correct === true
    readonly property string shownResult: answered && isCorrect ? "correct" : (answered && selectedOption && !isCorrect) || markedWrong ? "wrong" : ""
    readonly property string explanationText: LanguageStore.selectTranslation(answer.explanation ?? "", language)
    readonly property bool showsExplanation: explanationText.trim().length > 0 && ((answered && (isCorrect || selectedOption)) || markedWrong)
    readonly property string imageUrl: answer.media && answer.media.length > 0 ? (answer.media[0].media_url || "") : ""

    signal imageRequested(string url)

    result: shownResult
    checked: selectedOption && !answered
    // A reused option starts the next question unpicked, whatever a press did to `checked`.
    onAnswerChanged: checked = Qt.binding(() => option.selectedOption && !option.answered)
    enabled: !answered
    text: ContentTransforms.extractDisplayText(LanguageStore.selectTranslation(answer.answer_text ?? "", language))

    contentItem: Column {
        spacing: Tokens.space2
        Row {
            spacing: option.spacing
            width: option.availableWidth
            Rectangle {
                width: Tokens.optionIndexSize
                height: Tokens.optionIndexSize
                radius: Tokens.radiusSmall
                color: option.visualState === "idle" || option.visualState === "disabled" ? Tokens.surfaceMuted : option.tone
                Text {
                    anchors.centerIn: parent
                    text: option.number
                    font.pixelSize: Tokens.textLabel
                    font.weight: Tokens.weightSemiBold
                    color: option.visualState === "idle" || option.visualState === "disabled" ? Tokens.textSecondary : Tokens.textOnAccent
                }
            }
            ContentRenderer {
                width: option.availableWidth - Tokens.optionIndexSize - option.spacing
                content: option.text
                hasMath: option.hasMath
                hasMarkdown: false
                language: option.language
                fontSize: Tokens.textBody
                lineHeight: Math.round(Tokens.textBody * Tokens.lineHeightBody)
                textColor: option.ink
            }
        }
        Image {
            visible: option.imageUrl.length > 0
            source: option.imageUrl
            width: Math.min(Tokens.optionPictureMaxWidth, option.availableWidth)
            height: visible ? 100 : 0
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            MouseArea {
                anchors.fill: parent
                onClicked: option.imageRequested(option.imageUrl)
            }
        }
        ContentRenderer {
            visible: option.showsExplanation
            width: option.availableWidth
            // Empty until it shows: most options never show theirs, and Next stays light.
            content: option.showsExplanation ? option.explanationText : ""
            hasMath: option.hasMath
            language: option.language
            fontSize: Tokens.textLabel
            lineHeight: Math.round(Tokens.textLabel * Tokens.lineHeightBody)
            textColor: Tokens.textSecondary
        }
    }
}
