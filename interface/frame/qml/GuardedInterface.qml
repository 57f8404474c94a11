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

    // The router's screen table says which screens stand alone and which file draws each.
    readonly property string standaloneScreen: Router.standalone ? Router.source : ""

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
        onLoaded: guarded.frame.screenLoaded(Window.window, Router.currentPath)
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
