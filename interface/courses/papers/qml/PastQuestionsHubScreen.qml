import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses
import Korvana.Info

// The past-question hub (/courses/[id]/past-questions): the course tree in past-question mode with
// its counts, the guide video, the analysis notes, the full exam papers and the categories. Until the
// course and the counts are in, only the header shows; failed counts show their error with "Retry"
// (never an empty page that would read as "no past questions").
PageScaffold {
    id: screen

    objectName: "pastQuestionsHub"

    readonly property string courseId: Router.params.id || ""
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})
    readonly property var course: entry.status === "success" ? entry.data : null
    readonly property bool countsReady: paperData.counts !== null && paperData.counts.isSuccess
    readonly property string status: entry.status === "error" || (paperData.counts !== null && paperData.counts.isError) ? "error" : course && countsReady ? "ready" : "loading"
    readonly property var hierarchyRows: course && countsReady ? CourseContent.hierarchyRows(course.children || [], entry.expandedItems || [], I18n.language, true, paperData.counts.data) : []
    readonly property var tiles: paperData.notes && paperData.notes.isSuccess && (paperData.accessLocked || !paperData.accessLocked) && I18n.revision >= 0 ? paperData.tiles(I18n.language) : []
    readonly property var categories: countsReady ? paperData.categories() : []

    title: I18n.t("papers.hub.title")
    canGoBack: true
    onBackRequested: Router.backOr("/courses/" + courseId)

    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)

    PaperScreenData {
        id: paperData

        wantsNotes: true
        courseId: screen.courseId
    }

    LockedContentModal {
        id: locked

        courseId: screen.courseId
    }

    LessonOverviewSheet {
        id: sheet

        onChosen: path => Router.push(path)
    }

    StateView {
        objectName: "hubState"
        anchors.fill: parent
        visible: screen.status === "error"
        status: "error"
        errorTitle: screen.entry.status === "error" ? I18n.t("papers.course.unable") : I18n.t("papers.hub.counts_failed")
        errorMessage: screen.entry.status === "error" ? screen.entry.error || "" : paperData.counts ? String(paperData.counts.error && paperData.counts.error.message ? paperData.counts.error.message : paperData.counts.error || "") : ""
        onRetryRequested: {
            if (screen.entry.status === "error")
                CourseStore.refresh(screen.courseId);
            else
                paperData.counts.refetch();
        }
    }

    Flickable {
        objectName: "hubContent"
        anchors.fill: parent
        visible: screen.status === "ready"
        contentHeight: column.implicitHeight + Tokens.space8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column

            x: Tokens.space4
            width: parent.width - 2 * Tokens.space4
            topPadding: Tokens.space4
            spacing: Tokens.space6

            CourseHierarchySection {
                width: parent.width
                visible: screen.hierarchyRows.some(r => r.count > 0)
                topLevel: screen.course ? screen.course.children || [] : []
                expanded: screen.entry.expandedItems || []
                pastMode: true
                pastCounts: screen.countsReady ? paperData.counts.data : ({})
                language: I18n.language
                onToggled: nodeId => CourseStore.toggleAccordionItem(screen.courseId, nodeId)
                onModuleChosen: nodeId => Router.push("/courses/" + screen.courseId + "/modules/" + nodeId + "?isPastQuestions=true")
            }

            VideoBanner {
                width: parent.width
                key: "course.past_questions_how_to"
                courseId: screen.courseId
            }

            Column {
                objectName: "analysisTiles"
                width: parent.width
                visible: screen.tiles.length > 0
                spacing: Tokens.space2

                SectionHeader {
                    width: parent.width
                    title: I18n.t("papers.hub.analyses")
                }
                Flow {
                    width: parent.width
                    spacing: Tokens.space2
                    Repeater {
                        model: screen.tiles
                        delegate: Chip {
                            required property var modelData
                            objectName: "analysis-" + modelData.noteId
                            text: modelData.title
                            iconName: modelData.locked ? "lock" : "file-text"
                            Accessible.name: text + (modelData.locked ? ", locked" : "")
                            onClicked: {
                                if (modelData.locked)
                                    locked.open();
                                else
                                    Router.push("/notes/" + modelData.noteId + "?courseId=" + screen.courseId + "&moduleId=" + modelData.hierarchyId + "&title=" + encodeURIComponent(modelData.title));
                            }
                        }
                    }
                }
            }

            PaperTree {
                width: parent.width
                store: paperData
                onLockedPressed: locked.open()
                onPaperChosen: path => Router.push(path)
            }

            Column {
                objectName: "categoryBreakdown"
                width: parent.width
                visible: screen.categories.length > 0
                spacing: Tokens.space2

                SectionHeader {
                    width: parent.width
                    title: I18n.t("papers.hub.explore")
                }
                Repeater {
                    model: screen.categories
                    delegate: CategoryCard {
                        width: parent ? parent.width : 0
                        accessLocked: paperData.accessLocked
                        onLockedPressed: locked.open()
                        onRowChosen: (param, name, count) => {
                            sheet.title = name;
                            sheet.overview = paperData.categoryOverview(param, name, count, I18n.language);
                            sheet.notes = [];
                            sheet.open();
                        }
                    }
                }
            }
        }
    }
}
