import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The course screen (/courses/[id]): the course's title and counts over "Course Content". The course
// comes from the course store, loaded on the first visit and kept across visits with the open
// accordions. Locked module cards do not respond (the lessons inside a module open "Access
// required").
PageScaffold {
    id: screen

    objectName: "courseScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property bool pastMode: Router.params.isPastQuestions === "true"
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})
    readonly property var course: entry.status === "success" ? entry.data : null
    readonly property string status: course ? "success" : entry.status === "error" ? "error" : "loading"

    readonly property var meta: course ? course.meta || {} : {}

    canGoBack: true
    title: course && LanguageStore.revision >= 0 ? LanguageStore.selectTranslation(course.title ?? "") : ""
    subtitle: [meta.questions_count > 0 ? meta.questions_count + " MCQs" : "", meta.notes_count > 0 ? meta.notes_count + " Notes" : ""].filter(t => t !== "").join("  ·  ")
    onBackRequested: Router.backOr("/courses")

    onCourseIdChanged: CourseStore.fetch(courseId)
    Component.onCompleted: CourseStore.fetch(courseId)

    StateView {
        anchors.fill: parent
        visible: screen.status !== "success"
        status: screen.status
        errorTitle: "Unable to load course details."
        errorMessage: screen.entry.error || ""
        onRetryRequested: CourseStore.refresh(screen.courseId)
    }

    Flickable {
        objectName: "courseContent"
        anchors.fill: parent
        visible: screen.status === "success"
        contentHeight: hierarchy.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        CourseHierarchySection {
            id: hierarchy

            width: parent.width
            topLevel: screen.course ? screen.course.children || [] : []
            expanded: screen.entry.expandedItems || []
            pastMode: screen.pastMode
            language: LanguageStore.language
            onToggled: nodeId => CourseStore.toggleAccordionItem(screen.courseId, nodeId)
            onModuleChosen: nodeId => Router.push("/courses/" + screen.courseId + "/modules/" + nodeId + (screen.pastMode ? "?isPastQuestions=true" : ""))
        }
    }
}
