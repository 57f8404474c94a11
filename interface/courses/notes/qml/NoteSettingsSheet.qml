import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// "Reader Preferences": the reading theme (not for raw pages) and the font size; each change applies
// to the page at once and is kept by the reader store.
Sheet {
    id: sheet

    property bool showTheme: true

    readonly property var themes: [["system", "Auto", "स्वत:"], ["light", "Light", "उज्यालो"], ["sepia", "Sepia", "सेपिया"], ["vintage", "Vintage", "पुरानो शैली"], ["gray", "Gray", "खैरो"], ["dark", "Dark", "अँध्यारो"], ["midnight", "Midnight", "मध्यरात"], ["solar", "Solar", "सोलार"], ["forest", "Forest", "वन"]]
    readonly property int percent: Math.round(ReaderStore.fontScale / ReaderStore.fontScaleSteps[2] * 100)

    objectName: "noteSettingsSheet"
    title: I18n.choose("Reader Preferences", "पढ्ने प्राथमिकता")

    Text {
        visible: sheet.showTheme
        text: I18n.choose("Theme", "थिम") + (ReaderStore.theme === "sepia" ? " " + I18n.choose("(Default)", "(पूर्वनिर्धारित)") : "")
        color: Tokens.textSecondary
        font.pixelSize: Tokens.textLabel
        font.weight: Tokens.weightSemiBold
    }

    Flow {
        width: parent.width
        visible: sheet.showTheme
        spacing: Tokens.space2

        Repeater {
            model: sheet.themes

            Chip {
                required property var modelData

                objectName: "theme-" + modelData[0]
                text: I18n.choose(modelData[1], modelData[2])
                checkable: true
                checked: ReaderStore.theme === modelData[0]
                onClicked: ReaderStore.setTheme(modelData[0])
            }
        }
    }

    Text {
        text: I18n.choose("Font Size", "अक्षरको आकार") + " · " + sheet.percent + "%" + (ReaderStore.fontScaleIndex === 2 ? " " + I18n.choose("(Default)", "(पूर्वनिर्धारित)") : "")
        objectName: "fontSizeLabel"
        color: Tokens.textSecondary
        font.pixelSize: Tokens.textLabel
        font.weight: Tokens.weightSemiBold
    }

    Slider {
        objectName: "fontSizeSlider"
        width: parent.width
        from: 0
        to: ReaderStore.fontScaleSteps.length - 1
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: ReaderStore.fontScaleIndex
        Accessible.name: I18n.choose("Font Size", "अक्षरको आकार")
        onMoved: ReaderStore.setFontScaleIndex(Math.round(value))
    }

    ActionButton {
        objectName: "resetReaderDefaults"
        variant: "ghost"
        text: I18n.choose("Reset to Defaults", "पूर्वनिर्धारितमा फर्काउनुहोस्")
        onClicked: {
            ReaderStore.setFontScaleIndex(2);
            ReaderStore.setTheme("sepia");
        }
    }
}
