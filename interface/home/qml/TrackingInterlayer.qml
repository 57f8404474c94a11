import QtQuick
import Korvana

// Mounts activity tracking once for the life of the interface (after the session provider) and reports
// the current screen path with its lessonId query parameter.
Item {
    id: layer

    property string path: ""
    property string lessonId: ""

    function report() {
        if (path !== "")
            Tracking.setCurrentPath(path, lessonId);
    }

    onPathChanged: report()
    onLessonIdChanged: report()
    Component.onCompleted: {
        Tracking.mount();
        report();
    }
}
