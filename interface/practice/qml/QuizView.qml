import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Practice

// The question screen shared by lesson practice, the mistake drill and practice sets: header,
// scrollable body (stem, citation, pictures, options, explanation, feedback control, watermark) and
// footer. Keyboard: 1–9 pick the n-th option, Enter the main button, Left/Right back and on (never
// past an unanswered question, never finishing), E "Explain", Esc "End Quiz".
FocusScope {
    id: view

    property McqSession session
    property string language: "np"
    property string sectionTitle: ""
    property string watermarkText: ""

    signal languageChangeRequested(string language)
    signal finishRequested
    signal reportRequested(var question, string selectedAnswerId)

    readonly property var question: session ? session.currentQuestion : ({})
    readonly property var answers: question && question.answers ? question.answers : []
    readonly property string explanationText: LanguageStore.selectTranslation(question.explanation ?? "", language)
    readonly property bool hasExplanation: explanationText.trim().length > 0
    readonly property bool canGoOn: session && session.isAnswered && !session.isPostingAttempts

    function pick(n) {
        if (!session || session.isAnswered || n < 1 || n > answers.length)
            return;
        session.handleSelectAnswer(answers[n - 1].id);
    }
    function mainAction() {
        if (!canGoOn)
            return;
        if (session.isLast)
            view.finishRequested();
        else
            session.handleNextQuestion();
    }

    focus: true
    Keys.onPressed: event => {
        if (endDialog.visible || settings.visible || imageViewer.visible)
            return;
        if (event.key >= Qt.Key_1 && event.key <= Qt.Key_9) {
            view.pick(event.key - Qt.Key_0);
            event.accepted = true;
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            view.mainAction();
            event.accepted = true;
        } else if (event.key === Qt.Key_Left) {
            if (!session.isPostingAttempts)
                session.handlePrevQuestion();
            event.accepted = true;
        } else if (event.key === Qt.Key_Right) {
            if (view.canGoOn && !session.isLast)
                session.handleNextQuestion();
            event.accepted = true;
        } else if (event.key === Qt.Key_E) {
            if (session.isAnswered && view.hasExplanation)
                session.toggleGeneralExplanation();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape) {
            endDialog.open();
            event.accepted = true;
        }
    }

    QuizSounds {
        id: sounds
    }
    Connections {
        target: view.session
        function onPicked(correct) {
            sounds.play(correct);
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: view.session && view.session.hasCurrentQuestion

        // Header
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight + 2 * Tokens.space3
            color: Tokens.surface
            ColumnLayout {
                id: headerColumn
                anchors.fill: parent
                anchors.margins: Tokens.space3
                spacing: Tokens.space2
                RowLayout {
                    spacing: Tokens.space2
                    IconButton {
                        objectName: "quizClose"
                        iconName: "x"
                        label: "End Quiz"
                        onClicked: endDialog.open()
                    }
                    Label {
                        Layout.fillWidth: true
                        text: view.sectionTitle.length > 0 ? view.sectionTitle : "Quiz"
                        font.pixelSize: Tokens.textTitle
                        font.weight: Tokens.weightSemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "quizCounter"
                        Layout.minimumWidth: implicitWidth
                        wrapMode: Text.NoWrap
                        text: view.session ? (view.session.currentIndex + 1) + "/" + view.session.total : ""
                        color: Tokens.textSecondary
                    }
                    SegmentedControl {
                        objectName: "quizLanguage"
                        model: ["EN", "ने"]
                        currentIndex: view.language === "np" ? 1 : 0
                        onActivated: index => view.languageChangeRequested(index === 1 ? "np" : "en")
                    }
                    IconButton {
                        iconName: "settings"
                        label: "Quiz Settings"
                        onClicked: settings.open()
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: Tokens.progressHeight
                    radius: height / 2
                    color: Tokens.surfaceMuted
                    Rectangle {
                        height: parent.height
                        radius: parent.radius
                        color: Tokens.accent
                        width: parent.width * (view.session ? view.session.progress : 0)
                        Behavior on width  {
                            NumberAnimation {
                                duration: 300
                            }
                        }
                    }
                }
            }
        }

        // Body
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: Math.min(scroll.availableWidth - 2 * Tokens.space4, Tokens.contentMaxWidth)
                x: (scroll.availableWidth - width) / 2
                spacing: Tokens.space3
                Item {
                    implicitHeight: Tokens.space2
                }
                ContentRenderer {
                    objectName: "questionStem"
                    Layout.fillWidth: true
                    content: view.question.question_text ?? ""
                    hasMath: view.question.has_math === true
                    hasMarkdown: view.question.has_markdown === true
                    language: view.language
                    fontSize: Tokens.textBodyLarge
                    lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
                    textColor: Tokens.textPrimary
                }
                Chip {
                    visible: typeof view.question.raw_citation === "string" && view.question.raw_citation.length > 0
                    text: "📝 " + (view.question.raw_citation || "")
                }
                QuizPictures {
                    Layout.fillWidth: true
                    visible: media.length > 0
                    media: (view.question.media || []).filter(m => m.media_type === "image" && (m.media_url || "").length > 0)
                    onZoomRequested: url => imageViewer.show(url)
                }
                QuizOptions {
                    Layout.fillWidth: true
                    visible: answers.length > 0
                    session: view.session
                    answers: view.answers
                    hasMath: view.question.has_math === true
                    language: view.language
                    onImageRequested: url => imageViewer.show(url)
                }
                Card {
                    objectName: "quizExplanation"
                    Layout.fillWidth: true
                    visible: view.session.isGeneralExplanationVisible && view.hasExplanation
                    title: "Explanation"
                    opacity: visible ? 1 : 0
                    Behavior on opacity  {
                        NumberAnimation {
                            duration: 300
                        }
                    }
                    ContentRenderer {
                        width: parent.width
                        // Empty until revealed, so Next does not lay out an explanation nobody sees yet.
                        content: view.session.isGeneralExplanationVisible ? view.explanationText : ""
                        hasMath: view.question.has_math === true
                        hasMarkdown: view.question.has_markdown === true
                        language: view.language
                        fontSize: Tokens.textBody
                        lineHeight: Math.round(Tokens.textBody * Tokens.lineHeightBody)
                        textColor: Tokens.textPrimary
                    }
                }
                ContentFeedback {
                    Layout.alignment: Qt.AlignRight
                    visible: view.session.isAnswered
                    itemId: view.question.id || ""
                    initiallyLiked: view.question.is_liked === true || view.question.is_saved === true
                    onReportRequested: view.reportRequested(view.question, view.session.selectedAnswerId)
                }
                Item {
                    implicitHeight: Tokens.space6
                }
            }
        }

        // Footer
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footerRow.implicitHeight + 2 * Tokens.space3
            color: Tokens.surface
            RowLayout {
                id: footerRow
                anchors.fill: parent
                anchors.margins: Tokens.space3
                spacing: Tokens.space2
                ActionButton {
                    objectName: "quizExplain"
                    visible: view.session.isAnswered && view.hasExplanation
                    variant: "ghost"
                    iconName: "lightbulb"
                    text: "Explain"
                    onClicked: view.session.toggleGeneralExplanation()
                }
                Item {
                    Layout.fillWidth: true
                }
                ActionButton {
                    objectName: "quizPrevious"
                    variant: "secondary"
                    iconName: "arrow-left"
                    text: "Previous"
                    enabled: view.session.currentIndex > 0 && !view.session.isPostingAttempts
                    onClicked: view.session.handlePrevQuestion()
                }
                ActionButton {
                    objectName: "quizMain"
                    text: view.session.isLast ? "Finish" : "Next"
                    enabled: view.canGoOn
                    busy: view.session.isPostingAttempts
                    onClicked: view.mainAction()
                }
            }
        }
    }

    // Watermark: lets every press through.
    Column {
        anchors.centerIn: parent
        opacity: 0.08
        rotation: -20
        enabled: false
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Download KorVana App"
            font.pixelSize: Tokens.textHeadline
            font.weight: Tokens.weightBold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.watermarkText
            font.pixelSize: Tokens.textBody
        }
    }

    ConfirmDialog {
        id: endDialog
        objectName: "endQuizDialog"
        anchors.centerIn: Overlay.overlay
        title: "End Quiz"
        message: "Are you sure you want to end this quiz session? Your progress will not be saved but will be synced later."
        cancelText: "Cancel"
        confirmText: "End Quiz"
        destructive: true
        busy: view.session && view.session.isPostingAttempts
        onConfirmed: {
            endDialog.close();
            view.session.handleEndQuiz();
        }
        onClosed: view.forceActiveFocus()
    }

    QuizSettingsSheet {
        id: settings
        onClosed: view.forceActiveFocus()
    }

    Popup {
        id: imageViewer
        property string url
        function show(u) {
            url = u;
            open();
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        background: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.9)
        }
        Image {
            anchors.fill: parent
            anchors.margins: Tokens.space8
            source: imageViewer.url
            fillMode: Image.PreserveAspectFit
        }
        IconButton {
            anchors.top: parent.top
            anchors.right: parent.right
            iconName: "x"
            label: KitText.close
            onClicked: imageViewer.close()
        }
        onClosed: view.forceActiveFocus()
    }
}
