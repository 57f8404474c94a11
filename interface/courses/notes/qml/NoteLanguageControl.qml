import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The note's language: with one language or none, a label with its code in capitals ("EN" when
// none); otherwise the "EN" / "ने" switch, each side disabled when the note has no text in it.
Item {
    id: control

    property var available: []
    property string current: "np"

    signal chosen(string code)

    implicitWidth: available.length > 1 ? toggle.implicitWidth : single.implicitWidth
    implicitHeight: Tokens.controlHeight
    Accessible.name: I18n.choose("Note language", "नोटको भाषा")

    Text {
        id: single

        objectName: "noteLanguageLabel"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.available.length <= 1
        text: (control.available.length === 1 ? control.available[0] : "en").toUpperCase()
        color: Tokens.textSecondary
        font.pixelSize: Tokens.textLabel
        font.weight: Tokens.weightSemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Row {
        id: toggle

        objectName: "noteLanguageSwitch"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.available.length > 1
        spacing: Tokens.space1

        Repeater {
            model: [{
                    "code": "en",
                    "label": "EN"
                }, {
                    "code": "np",
                    "label": "ने"
                }]

            Chip {
                required property var modelData
                readonly property Row strip: parent as Row
                readonly property NoteLanguageControl owner: strip ? strip.parent as NoteLanguageControl : null

                objectName: "noteLanguage-" + modelData.code
                text: modelData.label
                checkable: true
                checked: owner !== null && owner.current === modelData.code
                enabled: owner !== null && owner.available.indexOf(modelData.code) >= 0
                Accessible.name: modelData.code === "en" ? "English" : "नेपाली"
                onClicked: owner.chosen(modelData.code)
            }
        }
    }
}
