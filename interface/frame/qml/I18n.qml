pragma Singleton
import QtQuick
import Korvana.Frame

// Text lookups for screens. Bindings that call t() or pick() read `revision`, so every visible text
// re-renders at once when the language changes.
QtObject {
    readonly property string language: LanguageStore.language
    readonly property int revision: LanguageStore.revision
    readonly property bool nepali: language === "np"

    // A dotted key of the translation tables, with {{name}} values from args.
    function t(key, args) {
        return revision >= 0 ? LanguageStore.translate(key, args || {}) : "";
    }

    // A bilingual value (plain text or {en, np}) in the current language.
    function pick(value) {
        return revision >= 0 ? LanguageStore.selectTranslation(value, language) : "";
    }

    // One of two literal texts by the language.
    function choose(english, nepaliText) {
        return nepali ? nepaliText : english;
    }

    function setLanguage(code) {
        return LanguageStore.setLanguageOnClient(code);
    }
}
