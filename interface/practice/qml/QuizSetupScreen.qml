import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Practice

// The practice set-up (/mcq): the lesson's statistics and quota, the number of questions, mistakes
// only, the language, and "Start Session". Works from the keyboard: Tab through the controls,
// arrows on the slider, Space on the switch, Enter starts.
PageScaffold {
    id: screen

    objectName: "quizSetupScreen"
    title: "Quiz Setup"
    canGoBack: true
    focus: true
    onBackRequested: Router.backOr("/")

    QuizSetupController {
        id: setup
        params: Router.params
        appLanguage: LanguageStore.language
        onDailyLimitRequested: limitDialog.open()
    }

    function start() {
        const url = setup.startUrl();
        if (url.length > 0)
            Router.push(url);
    }

    Keys.onReturnPressed: if (setup.canStart)
        screen.start()
    Keys.onEnterPressed: if (setup.canStart)
        screen.start()

    StateView {
        anchors.fill: parent
        spinner: true
        status: setup.state === "ready" ? "ready" : setup.state === "loading" || setup.state === "preparing" ? "loading" : "error"
        errorTitle: setup.state === "noLesson" ? "Lesson not found. Please go back and select a lesson." : "Failed to load quiz data. Please try again later."
        errorMessage: ""

        ScrollView {
            id: scroll
            anchors.fill: parent
            contentWidth: availableWidth
            ColumnLayout {
                width: Math.min(scroll.availableWidth, Tokens.contentMaxWidth)
                x: (scroll.availableWidth - width) / 2
                spacing: Tokens.space4

                Card {
                    objectName: "sessionStats"
                    Layout.fillWidth: true
                    title: "Session Stats"
                    ColumnLayout {
                        width: parent.width
                        spacing: Tokens.space3
                        RowLayout {
                            Layout.fillWidth: true
                            Repeater {
                                model: [{
                                        "label": setup.enrolled ? "Total" : "Free",
                                        "value": setup.enrolled ? setup.stats.total : setup.stats.is_free,
                                        "note": setup.enrolled ? "" : "of " + setup.stats.total
                                    }, {
                                        "label": "Solved",
                                        "value": setup.stats.attempted,
                                        "note": ""
                                    }, {
                                        "label": "Mistakes",
                                        "value": setup.stats.mistakes,
                                        "note": ""
                                    }]
                                delegate: ColumnLayout {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 0
                                    Label {
                                        objectName: "stat" + modelData.label
                                        text: modelData.value ?? 0
                                        font.pixelSize: Tokens.textHeadline
                                        font.weight: Tokens.weightBold
                                        Accessible.name: modelData.label + " " + text
                                    }
                                    Label {
                                        text: modelData.label + (modelData.note.length > 0 ? " · " + modelData.note : "")
                                        color: Tokens.textSecondary
                                        font.pixelSize: Tokens.textCaption
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Tokens.space3
                            readonly property int total: setup.stats.total || 0
                            readonly property int cycle: setup.stats.cycle_progress || 0
                            ProgressMeter {
                                Layout.fillWidth: true
                                label: "Questions Solved · " + parent.cycle + "/" + parent.total
                                value: parent.total > 0 ? parent.cycle / parent.total : 0
                            }
                            Chip {
                                text: "Cycle " + ((setup.stats.min_attempts || 0) + 1)
                            }
                        }
                        // The quota panel, while a limited quota is loaded.
                        ColumnLayout {
                            objectName: "quotaPanel"
                            Layout.fillWidth: true
                            visible: panel.panel.visible === true
                            spacing: Tokens.space1
                            QuotaPresenter {
                                id: panel
                                quota: setup.quota
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: panel.panel.title || ""
                                    font.weight: Tokens.weightSemiBold
                                }
                                Label {
                                    wrapMode: Text.NoWrap
                                    text: panel.panel.countdown || ""
                                    color: Tokens.textSecondary
                                    font.pixelSize: Tokens.textCaption
                                }
                            }
                            QuotaBar {
                                Layout.fillWidth: true
                                percent: panel.panel.percent || 0
                                tone: panel.panel.tone || "primary"
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: panel.panel.usedLine || ""
                                    font.pixelSize: Tokens.textCaption
                                    color: Tokens.textSecondary
                                }
                                Label {
                                    wrapMode: Text.NoWrap
                                    text: panel.panel.remainingLine || ""
                                    font.pixelSize: Tokens.textCaption
                                }
                            }
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    title: "Quiz Settings"
                    ColumnLayout {
                        width: parent.width
                        spacing: Tokens.space3
                        Label {
                            visible: !setup.hasAccess
                            text: "No free questions available."
                            color: Tokens.danger
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: "Number of Questions"
                                font.weight: Tokens.weightSemiBold
                            }
                            Label {
                                objectName: "questionCount"
                                text: setup.shownCount
                                font.weight: Tokens.weightBold
                            }
                        }
                        Slider {
                            id: countSlider
                            objectName: "countSlider"
                            Layout.fillWidth: true
                            from: 1
                            to: Math.max(1, setup.maxAllowed)
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            enabled: setup.hasAccess && setup.maxAllowed >= 1
                            value: setup.shownCount
                            focus: true
                            Accessible.name: "Number of Questions"
                            onMoved: setup.setQuestionCount(Math.round(value))
                            Keys.onReturnPressed: if (setup.canStart)
                                screen.start()
                        }
                        Label {
                            objectName: "countNote"
                            visible: setup.countNote.length > 0
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: setup.countNote
                            color: Tokens.textSecondary
                            font.pixelSize: Tokens.textCaption
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: "Play Mistakes Only"
                                    font.weight: Tokens.weightSemiBold
                                }
                                Label {
                                    text: (setup.stats.mistakes || 0) + " questions available"
                                    color: Tokens.textSecondary
                                    font.pixelSize: Tokens.textCaption
                                }
                            }
                            Switch {
                                Accessible.name: "Play Mistakes Only"
                                checked: setup.mistakesOnly
                                enabled: (setup.stats.mistakes || 0) > 0
                                onToggled: setup.setMistakesOnly(checked)
                                Keys.onReturnPressed: if (setup.canStart)
                                    screen.start()
                            }
                        }
                        Label {
                            text: "Language"
                            font.weight: Tokens.weightSemiBold
                        }
                        SegmentedControl {
                            objectName: "setupLanguage"
                            Layout.fillWidth: true
                            model: ["English", "Nepali"]
                            currentIndex: setup.language === "np" ? 1 : 0
                            onActivated: index => setup.setLanguage(index === 1 ? "np" : "en")
                        }
                    }
                }

                ActionButton {
                    objectName: "startSession"
                    Layout.fillWidth: true
                    text: "Start Session"
                    enabled: setup.canStart
                    onClicked: screen.start()
                }
            }
        }
    }

    DailyLimitDialog {
        id: limitDialog
        quota: setup.quota
        onCloseRequested: limitDialog.close()
        onClosed: screen.forceActiveFocus()
    }
}
