import QtQuick
import Korvana.Frame
import Korvana.Courses

// The module screen's address (/courses/[id]/modules/[module-id]): the course detail from the course
// store (loaded when this is the first screen of the course), handed to ModuleScreen; previous / next
// replace the address so Back still leads to the course.
ModuleScreen {
    id: route

    objectName: "courseModuleScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})

    moduleId: Router.params["module-id"] || ""
    pastMode: Router.params.isPastQuestions === "true"
    course: entry.status === "success" ? entry.data : null
    courseFailed: entry.status === "error"

    onCourseIdChanged: CourseStore.fetch(courseId)
    Component.onCompleted: CourseStore.fetch(courseId)
    onBackRequested: Router.backOr("/courses/" + courseId)
    onLockedPressed: locked.open()
    onModuleChosen: id => Router.replace("/courses/" + courseId + "/modules/" + id + (pastMode ? "?isPastQuestions=true" : ""))

    LockedContentModal {
        id: locked

        courseId: route.courseId
    }
}
