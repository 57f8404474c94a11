import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Info

// "/gorkha-pattra": finds the course of the Gorkhapatra daily lessons and replaces itself with it.
PageScaffold {
    id: screen

    objectName: "gorkhaPattraScreen"
    title: I18n.t("info.title.gorkhaPattra")
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    GorkhapattraLink {
        id: link
    }

    Component.onCompleted: link.start()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        spacing: Tokens.space4

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: link.status === "loading"
            visible: running
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: link.status === "loading"
            text: I18n.t("info.gorkha.loading")
            color: Tokens.textSecondary
        }

        StateView {
            objectName: "gorkhaPattraError"
            width: parent.width
            visible: link.status === "error"
            status: "error"
            errorTitle: I18n.t("info.gorkha.failedTitle")
            errorMessage: link.errorText || I18n.t("info.gorkha.failed")
            onRetryRequested: link.start()
        }
    }
}
