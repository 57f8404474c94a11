import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// One written question with its model answer (…/subjective-viewer?questionId=…&lessonId=…&
// activeFilter=… or &paperCode=…): the question list beside the page from 768 wide, the page in the
// note renderer, and previous / next through the list. Choosing another question changes only the
// address's questionId; the screen stays. SubjectiveViewerLogic decides everything and measures the
// reading time while the window is active.
PageScaffold {
    id: screen

    objectName: "subjectiveViewerScreen"

    readonly property bool wide: width >= Tokens.sheetBreakpoint
    readonly property real listWidth: wide ? Math.min(Tokens.sidePanelWidth, width * 0.32) : 0
    readonly property bool loaded: logic.status === "ready"

    function show(questionId) {
        if (questionId !== "" && questionId !== logic.questionId)
            Router.replace(logic.pathFor(questionId));
    }

    canGoBack: true
    title: logic.title
    onBackRequested: {
        logic.close();
        Router.backOr("/courses/" + logic.courseId + "/modules/" + logic.moduleId);
    }
    Component.onDestruction: logic.close()

    actions: [
        SegmentedControl {
            objectName: "viewLanguage"
            visible: screen.loaded && logic.availableLanguages.length > 1
            model: ["EN", "ने"]
            currentIndex: logic.viewLanguage === "en" ? 0 : 1
            onActivated: index => logic.viewLanguage = index === 0 ? "en" : "np"
        }
    ]

    SubjectiveViewerLogic {
        id: logic

        courseId: Router.params.id || ""
        moduleId: Router.params["module-id"] || ""
        lessonId: Router.params.lessonId || ""
        questionId: Router.params.questionId || ""
        activeFilter: Router.params.activeFilter || "ALL"
        paperCode: Router.params.paperCode || ""
        appLanguage: I18n.language
        windowActive: screen.Window.active
    }

    // The question list (from 768 wide).
    ColumnLayout {
        id: side

        objectName: "questionList"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.listWidth
        visible: screen.wide && logic.count > 0
        spacing: Tokens.space2

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: logic.listTitle
                color: Tokens.textPrimary
                font.pixelSize: Tokens.textTitle
                font.weight: Tokens.weightSemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Badge {
                text: logic.listTotal
                tone: "accent"
            }
        }

        SubjectiveEntryList {
            objectName: "entryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: logic.entries
            currentIndex: logic.currentIndex
            onChosen: questionId => screen.show(questionId)
        }
    }

    Item {
        id: body

        anchors.fill: parent
        anchors.leftMargin: side.visible ? screen.listWidth + Tokens.space4 : 0
        anchors.bottomMargin: footer.visible ? footer.height + Tokens.space3 : 0

        NotePagePlaceholder {
            objectName: "viewerPlaceholder"
            anchors.fill: parent
            visible: logic.status === "loading"
            colors: NotePageBuilder.palette(ReaderStore.theme, ThemeStore.dark)
        }

        StateView {
            objectName: "viewerError"
            anchors.fill: parent
            visible: logic.status === "error"
            status: "error"
            errorTitle: logic.errorMessage
            errorMessage: ""
            retryText: KitText.back
            onRetryRequested: screen.backRequested()
        }

        RichHtmlViewer {
            objectName: "answerPage"
            anchors.fill: parent
            visible: screen.loaded
            html: logic.html
            theme: ReaderStore.theme
            fontScale: 1
            systemDark: ThemeStore.dark
            showWatermark: false
        }
    }

    // Previous / next through the list, disabled at its ends.
    RowLayout {
        id: footer

        anchors.left: body.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: logic.currentIndex >= 0
        spacing: Tokens.space3

        ActionButton {
            objectName: "previousQuestion"
            Layout.fillWidth: true
            variant: "secondary"
            iconName: "chevron-left"
            enabled: logic.previousId !== ""
            text: I18n.choose("Previous", "अघिल्लो")
            onClicked: screen.show(logic.previousId)
        }
        ActionButton {
            objectName: "nextQuestion"
            Layout.fillWidth: true
            iconName: "chevron-right"
            enabled: logic.nextId !== ""
            text: I18n.choose("Next", "अर्को")
            onClicked: screen.show(logic.nextId)
        }
    }
}
