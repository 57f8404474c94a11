import QtQuick
import Korvana.Frame
import Korvana.Courses

// The module screen's address (/courses/[id]/modules/[module-id]): the course detail from the course
// store (loaded when this is the first screen of the course), handed to ModuleScreen with the course's
// past-question and subjective counts; previous / next replace the address so Back still leads to the
// course. A lesson's row and chips lead to its notes, its overview sheet, practice or its subjective
// list.
ModuleScreen {
    id: route

    objectName: "courseModuleScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})
    // The lesson the sheet or the notes action is for.
    property var selected: null
    // Row and chip actions that open the sheet are ignored for 500 ms after one was accepted.
    property bool guarded: false

    moduleId: Router.params["module-id"] || ""
    pastMode: Router.params.isPastQuestions === "true"
    course: entry.status === "success" ? entry.data : null
    courseFailed: entry.status === "error"
    language: LanguageStore.language
    pastCounts: lessonData.pastCounts && lessonData.pastCounts.isSuccess ? lessonData.pastCounts.data : ({})
    subjectiveCounts: lessonData.subjectiveCounts && lessonData.subjectiveCounts.isSuccess ? lessonData.subjectiveCounts.data : ({})
    subjectiveLoading: !!lessonData.subjectiveCounts && lessonData.subjectiveCounts.isLoading
    pastNotes: lessonData.pastNotes && lessonData.pastNotes.isSuccess ? lessonData.pastNotes.data || [] : []

    function accept() {
        if (guarded)
            return false;
        guarded = true;
        guard.restart();
        return true;
    }

    function openSheet(row, form) {
        if (!accept())
            return;
        selected = row;
        sheet.title = row.label;
        sheet.overview = CourseContent.lessonOverview(row, form, pastMode, courseId, moduleId, LanguageStore.language);
        sheet.notes = null;
        if (form === "full" && row.counts.notes > 0)
            lessonData.fetchLessonNotes(row.entityId);
        sheet.open();
    }

    function openNote(note, index, row) {
        const title = LanguageStore.selectTranslation(note.title) || "Note";
        Router.push("/notes/" + note.id + "?title=" + encodeURIComponent(title) + "&courseId=" + courseId + "&moduleId=" + moduleId + "&lessonNodeId=" + row.id + "&lessonEntityId=" + row.entityId);
    }

    function openNotes(row, logPrefix) {
        selected = row;
        notesPending = true;
        lessonData.fetchLessonNotes(row.entityId, logPrefix);
    }
    property bool notesPending: false

    // Not from the change handler directly: see CourseScreen (a fetch inside the `entry` binding).
    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)
    onBackRequested: Router.backOr("/courses/" + courseId)
    onCourseRequested: Router.push("/courses/" + courseId)
    onLockedPressed: locked.open()
    onModuleChosen: id => Router.replace("/courses/" + courseId + "/modules/" + id + (pastMode ? "?isPastQuestions=true" : ""))

    onLessonPressed: row => {
        if (row.action === "subjective")
            Router.push(CourseContent.subjectivePath(row, courseId, moduleId));
        else if (row.action === "note")
            openNotes(row, "Failed direct note navigation:");
        else
            openSheet(row, "full");
    }
    onChipPressed: (row, chip) => {
        if (chip.kind === "notes")
            openNotes(row, "");
        else if (chip.kind === "quiz")
            openSheet(row, "quiz");
        else if (chip.kind === "past")
            openSheet(row, "past");
        else if (chip.kind === "subjective")
            Router.push(CourseContent.subjectivePath(row, courseId, moduleId));
        else if (chip.kind === "watch")
            lessonData.openVideo(row.videoId, Router.currentUrl);
    }

    CourseContentData {
        id: lessonData

        courseId: route.courseId
        onVideoFallback: path => Router.push(path)
        onLessonNotesLoaded: (lessonId, notes) => {
            if (!route.selected || route.selected.entityId !== lessonId)
                return;
            if (sheet.opened) {
                sheet.notes = notes;
                return;
            }
            if (!route.notesPending)
                return;
            route.notesPending = false;
            const row = route.selected;
            if (notes.length === 1) {
                route.openNote(notes[0], 0, row);
            } else if (notes.length > 1 && row.action !== "note") {
                noteChooser.notes = notes;
                noteChooser.title = I18n.choose("Select Note", "नोट छान्नुहोस्");
                noteChooser.open();
            } else if (row.action === "note") {
                // The direct path opened nothing: the full sheet.
                route.guarded = false;
                route.openSheet(row, "full");
            }
        }
        onLessonNotesFailed: lessonId => {
            if (sheet.opened && route.selected && route.selected.entityId === lessonId)
                sheet.notes = [];
            if (route.notesPending && route.selected && route.selected.action === "note") {
                route.guarded = false;
                route.openSheet(route.selected, "full");
            }
            route.notesPending = false;
        }
    }

    Timer {
        id: guard

        interval: 500
        onTriggered: route.guarded = false
    }

    LessonOverviewSheet {
        id: sheet

        onChosen: path => Router.push(path)
        onNoteChosen: (note, index) => route.openNote(note, index, route.selected)
    }

    // "Select Note": the lesson's notes by title, under the lesson's title.
    LessonOverviewSheet {
        id: noteChooser

        objectName: "noteChooserSheet"
        overview: ({
                "comingSoon": false,
                "sections": [{
                        "kind": "notes",
                        "title": route.selected ? route.selected.label : "",
                        "badge": "",
                        "entries": []
                    }]
            })
        onNoteChosen: (note, index) => route.openNote(note, index, route.selected)
    }

    LockedContentModal {
        id: locked

        courseId: route.courseId
    }
}
