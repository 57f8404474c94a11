import QtQuick
import Korvana.Home

// Reports the current screen path with its lessonId query parameter to activity tracking (which the
// composition root mounted before any QML loaded).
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
    Component.onCompleted: report()
}
