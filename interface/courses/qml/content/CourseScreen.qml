import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses
import Korvana.Practice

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

    // The first read of courseId can happen inside the `entry` binding (bindings are evaluated on
    // read), and a fetch changes the store synchronously: fetching from the change handler would
    // re-enter `entry` and leave it stale. A new id is fetched after the bindings settle.
    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)

    CourseContentData {
        id: courseData

        courseId: screen.courseId
    }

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
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column

            width: parent.width
            spacing: Tokens.space4

            // A free course with a limited daily quota (nothing for an unlimited one).
            DailyQuotaBanner {
                objectName: "courseQuotaBanner"
                width: parent.width
                variant: "full"
                quota: screen.course && screen.course.is_free && courseData.quota.isSuccess ? courseData.quota.data : undefined
                onDialogRequested: limitDialog.open()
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

    DailyLimitDialog {
        id: limitDialog

        quota: courseData.quota.data
        onCloseRequested: limitDialog.close()
    }

    // The purchase button: shown only for a paid course the user is not enrolled in.
    BuyNowFab {
        courseId: screen.courseId
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Tokens.space6
    }
}
