import QtQuick
import QtWebEngine
import Korvana.Courses

// The web view of RichHtmlViewer; loaded on demand so the web engine starts only for notes.
WebEngineView {
    id: view

    property string documentHtml
    property string baseUrl
    property real fontScale: 1
    property bool pageLoaded: false

    function reloadPage() {
        if (documentHtml.length === 0)
            return;
        pageLoaded = false;
        loadHtml(documentHtml, baseUrl);
    }

    backgroundColor: "transparent"
    onDocumentHtmlChanged: reloadPage()
    onBaseUrlChanged: reloadPage()
    onLoadingChanged: {
        if (loading)
            return;
        runJavaScript("document.documentElement.style.setProperty('--font-scale', '" + Number(fontScale) + "')");
        pageLoaded = true;
    }
    // Links leave the application for the system browser; the page itself never navigates away.
    onNavigationRequested: request => {
        if (request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation) {
            request.reject();
            ContentTransforms.openLink(request.url.toString());
        }
    }
    onNewWindowRequested: request => ContentTransforms.openLink(request.requestedUrl.toString())
}
