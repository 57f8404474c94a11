import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses
import Korvana.Info

// The written questions of one lesson (/courses/[id]/modules/[module-id]/subjectives?lessonId=…&
// lessonNodeId=…&title=…): filter chips by source, the read count and reading time, the questions in
// theme sections and linked groups, the module's contents beside them (a drawer below 768 wide) and
// the previous / next lesson. What everything shows comes from SubjectiveListLogic.
PageScaffold {
    id: screen

    objectName: "subjectiveListScreen"

    readonly property string courseId: Router.params.id || ""
    readonly property string moduleId: Router.params["module-id"] || ""
    readonly property string lessonNodeId: Router.params.lessonNodeId || ""
    readonly property var entry: CourseStore.revision >= 0 ? CourseStore.entry(courseId) : ({})
    readonly property var course: entry.status === "success" ? entry.data : null
    readonly property var navigation: course && logic.language !== "" ? logic.lessonNavigation(course, lessonNodeId) : ({})
    readonly property bool wide: width >= Tokens.sheetBreakpoint
    readonly property real contentsWidth: wide ? Math.min(Tokens.sidePanelWidth * 0.8, width * 0.3) : 0

    function openQuestion(question) {
        if (question.locked) {
            locked.open();
            return;
        }
        const path = logic.viewerPath(question.id);
        if (path !== "")
            Router.push(path);
    }

    function openLesson(target) {
        if (target.locked || target.enabled === false)
            return;
        contentsDrawer.close();
        if (target.id === screen.lessonNodeId)
            return;
        Router.replace(logic.lessonPath(target.id, target.entityId, target.title));
    }

    canGoBack: true
    title: Router.params.title || I18n.choose("Subjective Questions", "विषयगत प्रश्नहरू")
    onBackRequested: Router.backOr("/courses/" + courseId + "/modules/" + moduleId)

    // The course is read into the store when this is the first screen of it.
    Component.onCompleted: CourseStore.fetch(courseId)
    onCourseIdChanged: Qt.callLater(CourseStore.fetch, courseId)

    actions: [
        IconButton {
            objectName: "contentsButton"
            visible: !screen.wide
            iconName: "menu"
            label: I18n.choose("Contents", "विषयसूची")
            onClicked: contentsDrawer.open()
        }
    ]

    SubjectiveListLogic {
        id: logic

        courseId: screen.courseId
        moduleId: screen.moduleId
        lessonId: Router.params.lessonId || ""
        language: I18n.language
    }

    // Read marks and times are read again whenever the window comes back.
    Connections {
        function onActiveChanged() {
            if (screen.Window.window && screen.Window.window.active)
                logic.refreshProgress();
        }

        target: screen.Window.window
        ignoreUnknownSignals: true
    }

    LockedContentModal {
        id: locked

        courseId: screen.courseId
    }

    SidePanel {
        id: contentsDrawer

        objectName: "contentsDrawer"
        edge: Qt.LeftEdge
        title: I18n.choose("Contents", "विषयसूची")
        SubjectiveContents {
            width: parent.width
            outline: screen.navigation.found ? screen.navigation.outline : null
            loadingText: KitText.loading
            onLessonChosen: lesson => screen.openLesson(lesson)
        }
    }

    // The contents beside the list from 768 wide.
    Flickable {
        objectName: "contentsPanel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.contentsWidth
        visible: screen.wide
        contentHeight: panelColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: panelColumn

            width: parent.width
            spacing: Tokens.space2

            Text {
                text: I18n.choose("Contents", "विषयसूची")
                color: Tokens.textPrimary
                font.pixelSize: Tokens.textTitle
                font.weight: Tokens.weightSemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            SubjectiveContents {
                width: parent.width
                outline: screen.navigation.found ? screen.navigation.outline : null
                loadingText: KitText.loading
                onLessonChosen: lesson => screen.openLesson(lesson)
            }
        }
    }

    Item {
        id: body

        anchors.fill: parent
        anchors.leftMargin: screen.contentsWidth > 0 ? screen.contentsWidth + Tokens.space6 : 0
        clip: true

        // The top of the list: filter chips, the reading summary and the guide video. It slides away
        // while the list scrolls down and comes back when it scrolls up or reaches the top.
        Column {
            id: top

            property bool hidden: false

            width: parent.width
            y: hidden ? -height : 0
            z: 1
            spacing: Tokens.space3
            Behavior on y  {
                NumberAnimation {
                    duration: Tokens.durationNormal
                    easing.type: Tokens.easingStandard
                }
            }

            SubjectiveFilterChips {
                objectName: "filterChips"
                width: parent.width
                visible: logic.chipsVisible
                chips: logic.chips
                current: logic.filter
                onChosen: filter => logic.filter = filter
            }
            Row {
                objectName: "readingSummary"
                spacing: Tokens.space4
                Text {
                    objectName: "readCount"
                    text: I18n.choose("Read:", "पढिएको:") + " " + logic.readCount
                    color: Tokens.textSecondary
                    font.pixelSize: Tokens.textBody
                    font.weight: Tokens.weightMedium
                }
                Text {
                    objectName: "readingTime"
                    text: I18n.choose("Time:", "समय:") + " " + logic.readingTime
                    color: Tokens.textSecondary
                    font.pixelSize: Tokens.textBody
                    font.weight: Tokens.weightMedium
                }
            }
            VideoBanner {
                width: parent.width
                key: "subjectives.list_how_to"
                courseId: screen.courseId
            }
            Item {
                width: 1
                height: Tokens.space1
            }
        }

        StateView {
            anchors.fill: parent
            anchors.topMargin: top.height + top.y
            anchors.bottomMargin: footer.visible ? footer.height + Tokens.space2 : 0
            visible: logic.status !== "ready"
            status: logic.status
            skeletonRows: 2
            emptyTitle: logic.emptyText
            emptyMessage: ""
            errorMessage: logic.errorMessage
            onRetryRequested: logic.retry()
        }

        SubjectiveQuestionList {
            anchors.fill: parent
            anchors.topMargin: top.height + top.y
            anchors.bottomMargin: footer.visible ? footer.height + Tokens.space2 : 0
            visible: logic.status === "ready"
            rows: logic.rows
            language: logic.language
            onQuestionPressed: question => screen.openQuestion(question)
            onHideRequested: top.hidden = true
            onShowRequested: top.hidden = false
        }

        // Previous / next lesson of the module; hidden when the lesson has neither.
        RowLayout {
            id: footer

            objectName: "lessonFooter"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: screen.navigation.footerVisible === true
            spacing: Tokens.space3

            ActionButton {
                objectName: "previousLesson"
                readonly property var target: screen.navigation.previous || ({})
                Layout.fillWidth: true
                variant: "secondary"
                enabled: target.enabled === true
                text: (target.caption || "") + "\n" + (target.title || "")
                onClicked: Qt.callLater(screen.openLesson, target)
            }
            ActionButton {
                objectName: "nextLesson"
                readonly property var target: screen.navigation.next || ({})
                Layout.fillWidth: true
                variant: "secondary"
                enabled: target.enabled === true
                text: (target.caption || "") + "\n" + (target.title || "")
                onClicked: Qt.callLater(screen.openLesson, target)
            }
        }
    }
}
