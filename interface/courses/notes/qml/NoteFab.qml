import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The note's action button: a round button whose small menu offers "Reader Settings", "Read Mode"
// and "Practice Quiz"; pressing it again, Escape or a press outside closes the menu.
IconButton {
    id: fab

    property bool canPractise: true

    signal settingsRequested
    signal readModeRequested
    signal practiceRequested

    objectName: "noteFab"
    iconName: menu.visible ? "x" : "ellipsis-vertical"
    label: I18n.choose("Note actions", "नोटका कार्यहरू")
    highlighted: true
    onClicked: menu.visible ? menu.close() : menu.open()

    Menu {
        id: menu

        objectName: "noteFabMenu"
        y: -implicitHeight - Tokens.space2
        x: fab.width - implicitWidth

        MenuItem {
            objectName: "fabReaderSettings"
            text: I18n.choose("Reader Settings", "पढ्ने सेटिङ")
            onTriggered: fab.settingsRequested()
        }
        MenuItem {
            objectName: "fabReadMode"
            text: I18n.choose("Read Mode", "पढ्ने मोड")
            enabled: fab.canPractise
            onTriggered: fab.readModeRequested()
        }
        MenuItem {
            objectName: "fabPracticeQuiz"
            text: I18n.choose("Practice Quiz", "अभ्यास क्विज")
            enabled: fab.canPractise
            onTriggered: fab.practiceRequested()
        }
    }
}
