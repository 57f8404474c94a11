import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses
import Korvana.Practice
import Korvana.Info

// The course screen (/courses/[id]): the course's title and counts with "About", then the vote
// section of a coming-soon course, the top notices, the daily quota of a free course, "Course
// Content", the guide video, the past-question block, practice sets, study materials and the bottom
// notices; toast and modal notices float above. The course comes from the course store, loaded on the
// first visit and kept across visits with the open accordions. Locked module cards do not respond
// (the lessons inside a module open "Access required").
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

    actions: ActionButton {
        objectName: "aboutCourse"
        visible: screen.course !== null
        text: I18n.t("papers.course.about")
        iconName: "info"
        variant: "ghost"
        Accessible.name: text
        onClicked: Router.push("/courses/" + screen.courseId + "/course-info")
    }

    // The first read of courseId can happen inside the `entry` binding (bindings are evaluated on
    // read), and a fetch changes the store synchronously: fetching from the change handler would
    // re-enter `entry` and leave it stale. A new id is fetched after the bindings settle.
    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)

    CourseContentData {
        id: courseData

        courseId: screen.courseId
    }

    PaperScreenData {
        id: paperData

        courseId: screen.courseId
    }

    CourseNoticeBoard {
        id: noticeBoard

        courseId: screen.courseId
        language: I18n.language
    }

    // Toasts of the top and bottom notices, 500 ms after the notices arrive; modals once the course
    // is drawn.
    Timer {
        id: toastDelay

        interval: 500
        running: screen.status === "success" && noticeBoard.notices !== null && noticeBoard.notices.isSuccess
        onTriggered: {
            const toasts = noticeBoard.takeToasts("top").concat(noticeBoard.takeToasts("bottom"));
            if (toasts.length > 0)
                noticeToast.showNotice(toasts[0]);
        }
    }

    readonly property var noticeModals: status === "success" && noticeBoard.notices !== null && noticeBoard.notices.isSuccess && noticeBoard.notices.data !== undefined ? noticeBoard.modals("top").concat(noticeBoard.modals("bottom")) : []
    onNoticeModalsChanged: {
        if (noticeModals.length > 0 && !noticeModal.opened)
            noticeModal.showNotice(noticeModals[0]);
    }

    StateView {
        anchors.fill: parent
        visible: screen.status !== "success"
        status: screen.status
        errorTitle: I18n.t("papers.course.unable")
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

            // Only a coming-soon course reads the vote list.
            Loader {
                width: parent.width
                active: screen.course !== null && screen.course.is_coming_soon === true
                visible: active && item !== null && (item as CourseVoteSection).wanted
                sourceComponent: CourseVoteSection {
                    courseId: screen.courseId
                }
            }

            CourseNoticeBanners {
                width: parent.width
                board: noticeBoard
                position: "top"
            }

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

            VideoBanner {
                width: parent.width
                key: "course.whats_included"
                courseId: screen.courseId
            }

            PastQuestionsBlock {
                width: parent.width
                store: paperData
                courseId: screen.courseId
                courseTitle: screen.title
            }

            ListRow {
                objectName: "practiceSetsEntry"
                width: parent.width
                text: I18n.t("papers.course.practice_sets")
                subtitle: I18n.t("papers.course.practice_sets_caption")
                iconName: "layout-grid"
                showChevron: true
                onClicked: Router.push("/courses/" + screen.courseId + "/practice-sets")
            }

            ListRow {
                objectName: "studyMaterialsEntry"
                width: parent.width
                text: I18n.t("papers.course.study_materials")
                subtitle: I18n.t("papers.course.study_materials_caption")
                iconName: "circle-play"
                showChevron: true
                onClicked: Router.push("/courses/" + screen.courseId + "/study-materials")
            }

            CourseNoticeBanners {
                width: parent.width
                board: noticeBoard
                position: "bottom"
            }

            // Room for the purchase button over the end of the list.
            Item {
                width: parent.width
                height: Tokens.space16 + Tokens.space8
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

    // A toast notice: its title and message, tone by type; 4 s, or 8 s when it cannot be dismissed;
    // a press closes it.
    Toast {
        id: noticeToast

        objectName: "noticeToast"
        // The kit's toast leaves its height to the style, which gives it none: the dark pill would not
        // be drawn behind the text.
        implicitHeight: implicitContentHeight + topPadding + bottomPadding

        function showNotice(n) {
            timeout = n.durationMs;
            show(n.title + "\n" + n.message, n.tone);
        }

        TapHandler {
            onTapped: noticeToast.close()
        }
    }

    // A modal notice: "Notice Board", the title and message; dismissible ones offer "I read, do not
    // display again" (kept) and "Read later" (this run). Closing it any other way is "Read later".
    Sheet {
        id: noticeModal

        property var notice: ({})
        property bool settled: false

        function showNotice(n) {
            notice = n;
            settled = false;
            open();
        }

        objectName: "noticeModal"
        title: I18n.t("papers.notice.board")
        onClosed: {
            if (!settled)
                noticeBoard.readLater(notice.index);
        }

        Text {
            width: parent.width
            visible: (noticeModal.notice.title || "") !== ""
            text: noticeModal.notice.title || ""
            font.pixelSize: Tokens.textBodyLarge
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "noticeModalMessage"
            width: parent.width
            text: noticeModal.notice.message || ""
            font.pixelSize: Tokens.textBody
            color: Tokens.textSecondary
            wrapMode: Text.Wrap
        }
        Row {
            visible: noticeModal.notice.dismissible === true
            spacing: Tokens.space2
            ActionButton {
                objectName: "noticeNeverAgain"
                text: I18n.t("papers.notice.never")
                Accessible.name: text
                onClicked: {
                    noticeModal.settled = true;
                    noticeBoard.neverAgain(noticeModal.notice.index);
                    noticeModal.close();
                }
            }
            ActionButton {
                objectName: "noticeReadLater"
                text: I18n.t("papers.notice.later")
                variant: "secondary"
                Accessible.name: text
                onClicked: noticeModal.close()
            }
        }
    }
}
