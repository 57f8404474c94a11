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
    title: "Help Videos"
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
                emptyTitle: "No help videos yet"
                emptyMessage: "Tutorial videos will appear here once they're added from the admin panel."
                errorTitle: "Unable to load help videos"
                errorMessage: "Please check your connection and try again."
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
                title: "Still need help?"
                subtitle: "We're here for you"

                Label {
                    width: parent.width
                    wrapMode: Text.Wrap
                    color: Tokens.textSecondary
                    text: "WhatsApp is only for app related queries. Please do not send content-level questions here."
                }

                ActionButton {
                    objectName: "askAppSupport"
                    text: "Ask app support"
                    Accessible.name: text
                    onClicked: ExternalLinks.openWhatsApp("", "Hello! I need help with the KorVana app. This is an app-related query, not a content-level question.")
                }
            }
        }
    }
}
