import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// Previous and next targets under the page: "Start" or "End" when there is none; a locked lesson
// shows its lock (pressing it asks for access); a target shows progress while its jump runs.
Rectangle {
    id: footer

    property var previous: ({})
    property var next: ({})

    signal previousPressed
    signal nextPressed

    objectName: "noteFooter"
    implicitHeight: row.implicitHeight + 2 * Tokens.space3
    color: Tokens.surface

    Rectangle {
        width: parent.width
        height: Tokens.borderWidth
        color: Tokens.border
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: Tokens.space3
        spacing: Tokens.space3

        ActionButton {
            objectName: "notePrevious"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "secondary"
            iconName: footer.previous.locked ? "lock" : "chevron-left"
            enabled: footer.previous.enabled === true
            busy: footer.previous.busy === true
            text: footer.previous.kind !== "none" ? footer.previous.caption + "\n" + footer.previous.title : I18n.choose("Start", "सुरु")
            Accessible.name: footer.previous.kind !== "none" ? footer.previous.caption + ": " + footer.previous.title + (footer.previous.locked ? ", locked" : "") : text
            onClicked: footer.previousPressed()
        }
        ActionButton {
            objectName: "noteNext"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "secondary"
            iconName: footer.next.locked ? "lock" : "chevron-right"
            enabled: footer.next.enabled === true
            busy: footer.next.busy === true
            text: footer.next.kind !== "none" ? footer.next.caption + "\n" + footer.next.title : I18n.choose("End", "अन्त्य")
            Accessible.name: footer.next.kind !== "none" ? footer.next.caption + ": " + footer.next.title + (footer.next.locked ? ", locked" : "") : text
            onClicked: footer.nextPressed()
        }
    }
}
