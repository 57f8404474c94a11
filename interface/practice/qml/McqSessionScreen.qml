import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Backend
import Korvana.Practice

// The practice session (/mcq/session): loads the questions, runs the engine with QuizView, opens the
// daily limit dialog when the quota is spent, and after a finished round runs the rating flow.
Page {
    id: screen

    objectName: "mcqSessionScreen"
    focus: true

    function leave() {
        Router.backOr("/");
    }

    McqSessionController {
        id: controller
        params: Router.params
        appLanguage: LanguageStore.language
        onLeaveRequested: screen.leave()
    }
    RatingFlow {
        id: rating
        onDone: screen.leave()
    }
    Connections {
        target: controller.session
        function onCompleted() {
            rating.triggerRatingFlow();
        }
    }

    StateView {
        anchors.fill: parent
        spinner: true
        status: controller.state === "active" ? "ready" : controller.state === "loading" ? "loading" : "error"
        errorTitle: controller.state === "invalid" ? "Invalid quiz parameters. Please start a new session." : "Could not load questions."
        errorMessage: controller.state === "invalid" ? "" : "Please go back and try again."

        QuizView {
            id: quiz
            anchors.fill: parent
            focus: true
            session: controller.session
            language: controller.displayLanguage
            watermarkText: AuthProvider.session && AuthProvider.session.user ? (AuthProvider.session.user.email || "") : ""
            onLanguageChangeRequested: language => controller.displayLanguage = language
            onFinishRequested: controller.session.handleFinishQuiz()
            onReportRequested: (question, selected) => {
                report.question = question;
                report.selectedAnswerId = selected;
                report.open();
            }
        }
    }

    Text {
        visible: controller.state === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Tokens.space12
        text: "Preparing your quiz…"
        color: Tokens.textSecondary
        font.pixelSize: Tokens.textBody
    }

    ReportModal {
        id: report
        onSucceeded: report.close()
        onClosed: quiz.forceActiveFocus()
    }
    RateModal {
        visible: rating.isRatingModalVisible
        onRated: rating.handleRateSuccess()
        onCloseRequested: rating.handleModalClose()
    }
    DailyLimitDialog {
        objectName: "sessionDailyLimit"
        visible: controller.dailyLimitOpen
        quota: controller.quota
        onCloseRequested: controller.closeDailyLimit()
    }
}
