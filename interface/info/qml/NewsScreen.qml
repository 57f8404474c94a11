import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Host
import Korvana.Info

// "/news": the service's news-shorts page, framed by the program's asset page (its content security
// policy and link rule apply).
PageScaffold {
    id: screen

    objectName: "newsScreen"
    title: I18n.t("info.title.news")
    canGoBack: true
    focus: true
    padding: 0

    onBackRequested: Router.backOr("/")

    readonly property bool engineReady: WebContent.ensure()
    readonly property bool loading: web.item ? web.item.loading : screen.engineReady
    readonly property bool failed: !screen.engineReady || (web.item ? web.item.failed : false)

    Loader {
        id: web

        objectName: "newsFrame"
        anchors.fill: parent
        active: screen.engineReady && screen.visible && screen.width > 0
        source: Qt.resolvedUrl("NewsWebFrame.qml")
        onLoaded: item.url = InfoLinks.newsFrameUrl()
    }

    StateView {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        visible: screen.loading || screen.failed
        spinner: true
        status: screen.failed ? "error" : "loading"
        errorTitle: I18n.t("info.news.errorTitle")
        errorMessage: I18n.t("info.common.checkConnection")
        onRetryRequested: {
            if (web.item) {
                web.item.failed = false;
                web.item.reload();
            }
        }
    }
}
