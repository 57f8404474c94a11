import QtQuick
import QtQuick.Controls
import QtTest
import Korvana.Frame
import Korvana.Style

// Visible texts follow a language switch at once, and the kit's palette follows the stored theme choice
// through the same binding the application root makes.
Item {
    id: root

    width: 400
    height: 300

    Column {
        Text {
            id: translated

            text: I18n.t("settings.english")
        }

        Text {
            id: interpolated

            text: I18n.t("settings.payment_history.offer_discount", {
                    "currency": "Rs.",
                    "amount": 50
                })
        }

        Text {
            id: bilingual

            text: I18n.pick({
                    "en": "Home",
                    "np": "गृह"
                })
        }

        Text {
            id: literal

            text: I18n.choose("Courses", "कोर्सहरू")
        }

        Control {
            font: LanguageStore.textFont
            contentItem: Button {
                id: button

                text: I18n.choose("Continue", "जारी राख्नुहोस्")
            }
        }

        Rectangle {
            id: swatch

            width: 10
            height: 10
            color: Tokens.background
        }
    }

    Binding {
        target: Tokens
        property: "dark"
        value: ThemeStore.dark
    }

    TestCase {
        name: "FrameSingletons"
        when: windowShown

        function test_languageSwitchRerendersEveryText() {
            verify(I18n.setLanguage("np"));
            compare(translated.text, "अंग्रेजी");
            compare(interpolated.text, "Rs. 50 छुट");
            compare(bilingual.text, "गृह");
            compare(literal.text, "कोर्सहरू");
            verify(I18n.setLanguage("en"));
            compare(I18n.language, "en");
            compare(translated.text, "English");
            compare(interpolated.text, "Rs. 50 off");
            compare(bilingual.text, "Home");
            compare(literal.text, "Courses");
            verify(!I18n.setLanguage("fr"));
            compare(translated.text, "English");
        }

        // The first family gives the line its ascent: Nepali text is set in the Devanagari face so its
        // marks sit inside controls, and controls already on screen follow a switch.
        function test_controlFontFollowsLanguage() {
            verify(I18n.setLanguage("np"));
            compare(button.font.family, "Noto Sans Devanagari");
            verify(I18n.setLanguage("en"));
            compare(button.font.family, "Inter");
            verify(I18n.setLanguage("np"));
            compare(button.font.family, "Noto Sans Devanagari");
        }

        function test_themeFollowsTheChoice() {
            verify(ThemeStore.setSelectedThemeOnClient("dark"));
            verify(ThemeStore.dark && Tokens.dark);
            const darkColour = "" + swatch.color;
            verify(ThemeStore.setSelectedThemeOnClient("light"));
            verify(!ThemeStore.dark && !Tokens.dark);
            verify(!Qt.colorEqual(swatch.color, darkColour));
            verify(Qt.colorEqual(swatch.color, "#f5f6f9"));
        }

        function test_datesAndReader() {
            compare(Dates.formatNepaliDate(new Date(2024, 6, 20)), "Shrawan 05, 2081");
            compare(Dates.formatBs("2081-04-05", "MMMM DD, YYYY", "np"), "श्रावण ०५, २०८१");
            compare(Dates.formatBs([2091, 0, 1]), "The date doesn't fall within 2000/01/01 - 2090/12/30");
            compare(Dates.formatTime("17:07"), "5:07 PM");
            compare(ReaderStore.fontScaleSteps.length, 6);
            PreferencesStore.toggleCategory(42);
            verify(PreferencesStore.isCategorySelected(42));
            PreferencesStore.resetPreferences();
            verify(!PreferencesStore.isCategorySelected(42));
        }
    }
}
