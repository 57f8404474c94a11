import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Info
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

    // The lesson's statistics record, read as a plain object.
    readonly property var stats: setup.stats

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
                                        "value": setup.enrolled ? screen.stats.total : screen.stats.is_free,
                                        "note": setup.enrolled ? "" : "of " + screen.stats.total
                                    }, {
                                        "label": "Solved",
                                        "value": screen.stats.attempted,
                                        "note": ""
                                    }, {
                                        "label": "Mistakes",
                                        "value": screen.stats.mistakes,
                                        "note": ""
                                    }]
                                delegate: ColumnLayout {
                                    id: stat
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 0
                                    Label {
                                        objectName: "stat" + stat.modelData.label
                                        text: stat.modelData.value ?? 0
                                        font.pixelSize: Tokens.textHeadline
                                        font.weight: Tokens.weightBold
                                        Accessible.name: stat.modelData.label + " " + text
                                    }
                                    Label {
                                        text: stat.modelData.label + (stat.modelData.note.length > 0 ? " · " + stat.modelData.note : "")
                                        color: Tokens.textSecondary
                                        font.pixelSize: Tokens.textCaption
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Tokens.space3
                            readonly property int total: screen.stats.total || 0
                            readonly property int cycle: screen.stats.cycle_progress || 0
                            ProgressMeter {
                                Layout.fillWidth: true
                                label: "Questions Solved · " + parent.cycle + "/" + parent.total
                                value: parent.total > 0 ? parent.cycle / parent.total : 0
                            }
                            Chip {
                                text: "Cycle " + ((screen.stats.min_attempts || 0) + 1)
                            }
                        }
                        // The quota panel, while a limited quota is loaded.
                        ColumnLayout {
                            id: quotaPanel
                            objectName: "quotaPanel"
                            // The presenter's lines, read as a plain object.
                            readonly property var lines: panel.panel
                            Layout.fillWidth: true
                            visible: quotaPanel.lines.visible === true
                            spacing: Tokens.space1
                            QuotaPresenter {
                                id: panel
                                quota: setup.quota
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: quotaPanel.lines.title || ""
                                    font.weight: Tokens.weightSemiBold
                                }
                                Label {
                                    wrapMode: Text.NoWrap
                                    text: quotaPanel.lines.countdown || ""
                                    color: Tokens.textSecondary
                                    font.pixelSize: Tokens.textCaption
                                }
                            }
                            QuotaBar {
                                Layout.fillWidth: true
                                percent: quotaPanel.lines.percent || 0
                                tone: quotaPanel.lines.tone || "primary"
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: quotaPanel.lines.usedLine || ""
                                    font.pixelSize: Tokens.textCaption
                                    color: Tokens.textSecondary
                                }
                                Label {
                                    wrapMode: Text.NoWrap
                                    text: quotaPanel.lines.remainingLine || ""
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
                                    text: (screen.stats.mistakes || 0) + " questions available"
                                    color: Tokens.textSecondary
                                    font.pixelSize: Tokens.textCaption
                                }
                            }
                            Switch {
                                Accessible.name: "Play Mistakes Only"
                                checked: setup.mistakesOnly
                                enabled: (screen.stats.mistakes || 0) > 0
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
                        // The guide video, after the settings so the keyboard order is unchanged;
                        // nothing while it loads or when there is none.
                        VideoBanner {
                            objectName: "setupVideoBanner"
                            Layout.fillWidth: true
                            key: "mcq.session_how_to"
                            courseId: setup.courseId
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
