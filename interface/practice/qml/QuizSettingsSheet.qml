import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// "Quiz Settings": the practice preferences, changed directly.
Sheet {
    id: sheet

    title: "Quiz Settings"

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: Tokens.space4
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    text: "Auto-show Explanation"
                    font.weight: Tokens.weightSemiBold
                }
                Label {
                    text: "Show explanation immediately after answering."
                    color: Tokens.textSecondary
                    font.pixelSize: Tokens.textCaption
                }
            }
            Switch {
                Accessible.name: "Auto-show Explanation"
                checked: QuizPreferences.autoExplain
                onToggled: QuizPreferences.setAutoExplain(checked)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    text: "Sound Effects"
                    font.weight: Tokens.weightSemiBold
                }
                Label {
                    text: "Play sounds for correct/incorrect answers."
                    color: Tokens.textSecondary
                    font.pixelSize: Tokens.textCaption
                }
            }
            Switch {
                Accessible.name: "Sound Effects"
                checked: QuizPreferences.soundEnabled
                onToggled: QuizPreferences.setSoundEnabled(checked)
            }
        }
        Label {
            text: "Quiz Mode"
            font.weight: Tokens.weightSemiBold
        }
        Label {
            text: "Choose how you want to attempt questions."
            color: Tokens.textSecondary
            font.pixelSize: Tokens.textCaption
        }
        SegmentedControl {
            Layout.fillWidth: true
            model: ["Standard (One Try)", "Practice (Retry)"]
            currentIndex: QuizPreferences.quizMode === "retry" ? 1 : 0
            onActivated: index => QuizPreferences.setQuizMode(index === 1 ? "retry" : "standard")
        }
    }
}
