import QtQuick
import QtWebEngine
import Korvana.Host

// The web view of RichHtmlViewer; loaded on demand so the web engine starts only for notes. The
// document is published to the host and loaded through the embedded-asset scheme, which serves it
// with the generated-page policy: its scripts reach only the embedded assets. Links are the host's
// link-click rule's (a click on an http or https link opens the system browser); the page itself
// never navigates away and opens no windows.
WebEngineView {
    id: view

    property string documentHtml
    property real fontScale: 1
    property bool pageLoaded: false
    property url pageUrl

    function reloadPage() {
        if (documentHtml.length === 0)
            return;
        pageLoaded = false;
        pageUrl = WebContent.publishPage(documentHtml);
        url = pageUrl;
    }

    backgroundColor: "transparent"
    onDocumentHtmlChanged: reloadPage()
    Component.onCompleted: reloadPage()
    onLoadingChanged: {
        if (loading)
            return;
        runJavaScript("document.documentElement.style.setProperty('--font-scale', '" + Number(fontScale) + "')");
        pageLoaded = true;
    }
    // The page itself (and a part of it, #id) loads; nothing else does.
    onNavigationRequested: request => {
        if (request.url.toString().split("#")[0] !== view.pageUrl.toString())
            request.reject();
    }
    // Windows are never opened: the link-click rule has already sent what may leave to the browser.
    onNewWindowRequested: request => {}
}
