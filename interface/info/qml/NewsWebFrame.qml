import QtQuick
import QtWebEngine
import Korvana.Host

// The news page's web view; loaded on demand so the web engine starts only when the news opens. The
// page itself stays on the program's asset page; a link that opens a window goes to the browser.
WebEngineView {
    id: view

    property bool failed: false

    backgroundColor: "transparent"
    onLoadingChanged: request => {
        if (request.status === WebEngineLoadingInfo.LoadFailedStatus)
            view.failed = true;
        else if (request.status === WebEngineLoadingInfo.LoadSucceededStatus)
            view.failed = false;
    }
    onNavigationRequested: request => {
        if (request.isMainFrame && request.url.toString().indexOf("korvana-app:") !== 0) {
            request.reject();
            ExternalLinks.openExternalLink(request.url.toString());
        }
    }
    onNewWindowRequested: request => ExternalLinks.openExternalLink(request.requestedUrl.toString())
}
