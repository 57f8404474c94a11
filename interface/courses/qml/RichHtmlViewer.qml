import QtQuick
import Korvana.Host
import Korvana.Courses

// A note page (or subjective answer) as a themed, font-scaled HTML document with KaTeX. The web
// view is created only while this is shown, after the host's web content (embedded-asset scheme,
// content security policy, link-click rule) is installed; the page is served by that scheme, and a
// placeholder covers it until it has loaded.
Item {
    id: root

    // The note's HTML: a fragment or a whole document.
    property string html
    property string theme: "sepia"
    property real fontScale: 1.2
    property int headerHeight: 0
    property bool systemDark: false
    property bool showWatermark: true
    property string email
    property string phone
    readonly property var notePalette: NotePageBuilder.palette(theme, systemDark)
    readonly property string documentHtml: NotePageBuilder.buildFinalHtml(html, NotePageBuilder.buildHeadContent(theme, fontScale, headerHeight, systemDark))
    readonly property bool pageLoaded: frame.item !== null && frame.item.pageLoaded

    signal loaded

    clip: true

    Rectangle {
        anchors.fill: parent
        color: root.notePalette.paper
    }

    Loader {
        id: frame

        anchors.fill: parent
        // ensure() installs the web content once; it is false only when the module cannot load (logged).
        active: root.visible && root.width > 0 && WebContent.ensure()
        source: Qt.resolvedUrl("NoteWebFrame.qml")
        onLoaded: {
            item.fontScale = Qt.binding(() => root.fontScale);
            item.documentHtml = Qt.binding(() => root.documentHtml);
        }
    }

    Connections {
        function onPageLoadedChanged() {
            if (frame.item.pageLoaded)
                root.loaded();
        }

        target: frame.item
        ignoreUnknownSignals: true
    }

    NotePagePlaceholder {
        anchors.fill: parent
        visible: !root.pageLoaded
        colors: root.notePalette
        topPadding: root.headerHeight
    }

    ContentWatermark {
        anchors.fill: parent
        visible: root.showWatermark
        color: root.notePalette.caption
        email: root.email
        phone: root.phone
    }
}
