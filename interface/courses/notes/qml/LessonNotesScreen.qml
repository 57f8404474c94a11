import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The lesson notes list (/notes?lessonId=…): a stand-in that names its lesson; no screen opens it.
PageScaffold {
    id: screen

    objectName: "lessonNotesScreen"
    canGoBack: true
    title: I18n.choose("Lesson Notes", "पाठका नोटहरू")
    onBackRequested: Router.backOr("/courses")

    Column {
        spacing: Tokens.space2

        Text {
            text: "Notes Screen"
            color: Tokens.textPrimary
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
        }
        Text {
            objectName: "lessonNotesId"
            text: "Lesson ID: " + (Router.params.lessonId || "")
            color: Tokens.textSecondary
            font.pixelSize: Tokens.textBody
        }
    }
}
