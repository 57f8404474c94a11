import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Courses
import Korvana.Frame
import Korvana.Backend

// The note viewer (/notes/[id]): the header with the language control, reader settings and the
// contents button, the page, the action button and the previous / next footer. Moving between notes
// replaces this screen's address in place, so the header, panel and settings stay. NoteViewer decides
// everything; this file draws it.
PageScaffold {
    id: screen

    objectName: "noteScreen"

    readonly property bool wide: width >= Tokens.sheetBreakpoint
    readonly property bool ready: viewer.status === "ready"
    readonly property bool showPanel: wide && viewer.moduleKnown
    readonly property real panelWidth: showPanel ? Math.min(Tokens.sidePanelWidth, width * 0.3) : 0
    readonly property var profile: AuthProvider.profile || ({})

    function openPanelLesson(id) {
        const outcome = viewer.openLesson(id);
        contentsDrawer.close();
        if (outcome === "locked")
            lockedDelay.restart();
    }

    canGoBack: true
    title: viewer.title
    padding: 0
    topPadding: 0
    onBackRequested: Router.backOr(viewer.courseId !== "" ? "/courses/" + viewer.courseId : "/courses")

    NoteViewer {
        id: viewer

        appLanguage: LanguageStore.language
        onNavigate: url => Router.replace(url)
        onAccessRequired: locked.open()
    }

    // Only this screen's own addresses feed the viewer: while the router moves elsewhere, the note stays.
    readonly property var routeParams: Router.params

    onRouteParamsChanged: {
        if (Router.screen === "/notes/[id]")
            viewer.params = routeParams;
    }
    Component.onCompleted: viewer.params = Router.params

    actions: [
        NoteLanguageControl {
            objectName: "noteLanguage"
            visible: screen.ready
            available: viewer.availableLanguages
            current: viewer.viewLanguage
            onChosen: code => viewer.viewLanguage = code
        },
        IconButton {
            objectName: "readerSettingsButton"
            visible: screen.ready
            iconName: "settings"
            label: I18n.choose("Reader Settings", "पढ्ने सेटिङ")
            onClicked: settings.open()
        },
        IconButton {
            objectName: "contentsButton"
            visible: screen.ready && viewer.moduleKnown && !screen.wide
            iconName: "menu"
            label: I18n.choose("Contents", "विषयसूची")
            onClicked: contentsDrawer.open()
        }
    ]

    NoteSidebar {
        objectName: "notePanel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.panelWidth
        visible: screen.showPanel
        rows: viewer.outline
        onLessonChosen: id => screen.openPanelLesson(id)
    }

    SidePanel {
        id: contentsDrawer

        objectName: "contentsDrawer"
        edge: Qt.LeftEdge
        title: I18n.choose("Contents", "विषयसूची")

        NoteSidebar {
            showTitle: false
            width: parent.width
            height: contentsDrawer.height - Tokens.space16
            rows: viewer.outline
            onLessonChosen: id => screen.openPanelLesson(id)
        }
    }

    // Declared before the page so that Tab reaches the footer and the action button before the web
    // page, which keeps the keys while a reader is inside it.
    NoteNavigationFooter {
        id: footer

        anchors.left: parent.left
        anchors.leftMargin: screen.panelWidth
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: screen.ready && viewer.showFooter
        previous: viewer.previous
        next: viewer.next
        onPreviousPressed: viewer.goPrevious()
        onNextPressed: viewer.goNext()
    }

    Item {
        id: pageArea

        anchors.left: parent.left
        anchors.leftMargin: screen.panelWidth
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.visible ? footer.top : parent.bottom

        NoteFab {
            z: 3
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Tokens.space4
            visible: screen.ready
            canPractise: viewer.practicePath !== ""
            onSettingsRequested: settings.open()
            onReadModeRequested: Router.push(viewer.readModePath)
            onPracticeRequested: Router.push(viewer.practicePath)
        }

        RichHtmlViewer {
            id: page

            objectName: "notePage"
            anchors.fill: parent
            // Kept while the note loads, so the web engine starts meanwhile (the placeholder covers it).
            visible: viewer.status !== "error"
            html: viewer.pageHtml
            theme: ReaderStore.theme
            fontScale: ReaderStore.fontScale
            systemDark: ThemeStore.dark
            email: AuthProvider.session && AuthProvider.session.user ? AuthProvider.session.user.email || "" : ""
            phone: screen.profile.phone_number || ""
        }

        // While the note loads or a jump runs, a placeholder page stands in.
        NotePagePlaceholder {
            objectName: "notePlaceholder"
            anchors.fill: parent
            visible: viewer.status === "loading" || viewer.transitionRunning
            colors: page.notePalette
        }

        StateView {
            objectName: "noteError"
            anchors.fill: parent
            visible: viewer.status === "error"
            status: "error"
            errorTitle: I18n.choose("Error Loading Note", "नोट लोड गर्न सकिएन")
            errorMessage: I18n.choose("We couldn't load this note. Please try again later.", "हामीले यो नोट लोड गर्न सकेनौं। कृपया पछि फेरि प्रयास गर्नुहोस्।")
            onRetryRequested: viewer.retry()
        }

        NoteOverlayLayer {
            z: 2
            anchors.top: parent.top
            anchors.topMargin: Tokens.space4
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 2 * Tokens.space4, Tokens.dialogMaxWidth)
            running: viewer.transitionRunning
            stageText: viewer.overlayText
            label: viewer.targetLabel
            failure: viewer.failureMessage
            onDismissed: viewer.clearFailure()
        }
    }

    NoteSettingsSheet {
        id: settings

        showTheme: viewer.contentMode !== "rawhtml"
    }

    LockedContentModal {
        id: locked

        parent: Overlay.overlay
        courseId: viewer.courseId
    }

    // A locked lesson of the panel: the dialog opens once the panel has closed.
    Timer {
        id: lockedDelay

        interval: 120
        onTriggered: locked.open()
    }
}
