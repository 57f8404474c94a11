import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Home
import Korvana.Frame

// The interface behind the auth guard: the screen of the router's current address. Sign-in and the
// set-up screens stand alone; every other address sits in the main area with its navigation. While the
// session loads nothing is rendered, so the stack is rebuilt when loading ends.
Item {
    id: guarded

    objectName: "guardedInterface"
    focus: true
    anchors.fill: parent

    property RootFrameLogic frame

    readonly property string standaloneScreen: {
        if (Router.notFound)
            return "";
        switch (Router.screen) {
        case "/login":
            return "qrc:/qt/qml/Korvana/Account/LoginScreen.qml";
        case "/login-email":
            return "qrc:/qt/qml/Korvana/Account/LoginEmailScreen.qml";
        case "/onboarding":
            return "qrc:/qt/qml/Korvana/Account/OnboardingScreen.qml";
        case "/soft-gate":
            return "qrc:/qt/qml/Korvana/Account/SoftGateScreen.qml";
        case "/mcq":
            return "qrc:/qt/qml/Korvana/Practice/QuizSetupScreen.qml";
        case "/mcq/session":
            return "qrc:/qt/qml/Korvana/Practice/McqSessionScreen.qml";
        default:
            return "";
        }
    }

    // The tracking layer: every screen the router shows is reported with its lesson.
    TrackingInterlayer {
        path: Router.currentPath
        lessonId: Router.params.lessonId || ""
    }

    Loader {
        objectName: "standaloneLoader"
        anchors.fill: parent
        active: !guarded.frame.sessionLoading && guarded.standaloneScreen !== ""
        source: active ? guarded.standaloneScreen : ""
        focus: active
    }

    Loader {
        anchors.fill: parent
        active: !guarded.frame.sessionLoading && guarded.standaloneScreen === ""
        focus: active

        sourceComponent: MainArea {
            focus: true
            frame: guarded.frame
        }
    }
}
