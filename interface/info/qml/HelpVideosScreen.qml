import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Host
import Korvana.Info

// "/help-videos": the tutorial videos by group, four to a row, and the app-support card.
PageScaffold {
    id: screen

    objectName: "helpVideosScreen"
    title: I18n.t("info.title.helpVideos")
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    VideoShelf {
        id: shelf

        kind: "help"
        language: I18n.language
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(parent.width, Tokens.contentMaxWidth)
            spacing: Tokens.space6

            StateView {
                width: parent.width
                visible: shelf.status !== "ready"
                status: shelf.status
                emptyTitle: I18n.t("info.help.emptyTitle")
                emptyMessage: I18n.t("info.help.empty")
                errorTitle: I18n.t("info.help.errorTitle")
                errorMessage: I18n.t("info.common.checkConnection")
                onRetryRequested: shelf.retry()
            }

            VideoGrid {
                width: parent.width
                visible: shelf.status === "ready"
                shelf: shelf
                columns: 4
            }

            Card {
                objectName: "supportCard"
                width: parent.width
                title: I18n.t("info.help.stillNeed")
                subtitle: I18n.t("info.help.hereForYou")

                Label {
                    width: parent.width
                    wrapMode: Text.Wrap
                    color: Tokens.textSecondary
                    text: I18n.t("info.help.whatsappNote")
                }

                ActionButton {
                    objectName: "askAppSupport"
                    text: I18n.t("info.help.askSupport")
                    Accessible.name: text
                    onClicked: ExternalLinks.openWhatsApp("", "Hello! I need help with the KorVana app. This is an app-related query, not a content-level question.")
                }
            }
        }
    }
}
