pragma Singleton
import QtQuick
import Korvana.Style

// The kit's own words, in the interface language. Components take them as defaults of properties
// screens may override.
QtObject {
    readonly property bool np: Tokens.devanagari

    // One of two literal texts by the interface language, for labels that exist in both.
    function pick(en: string, nepali: string): string {
        return np ? nepali : en;
    }

    readonly property string retry: np ? "फेरि प्रयास गर्नुहोस्" : qsTr("Retry")
    readonly property string cancel: np ? "रद्द गर्नुहोस्" : qsTr("Cancel")
    readonly property string confirm: np ? "पुष्टि गर्नुहोस्" : qsTr("Confirm")
    readonly property string ok: np ? "ठीक छ" : qsTr("OK")
    readonly property string back: np ? "पछाडि" : qsTr("Back")
    readonly property string close: np ? "बन्द गर्नुहोस्" : qsTr("Close")
    readonly property string loading: np ? "लोड हुँदैछ…" : qsTr("Loading…")
    readonly property string emptyTitle: np ? "यहाँ अहिले केही छैन" : qsTr("Nothing here yet")
    readonly property string errorTitle: np ? "केही गडबड भयो" : qsTr("Something went wrong")
    readonly property string errorMessage: np ? "इन्टरनेट जडान जाँच गरेर फेरि प्रयास गर्नुहोस्।" : qsTr("Check your connection and try again.")
    readonly property string correct: np ? "सही" : qsTr("Correct")
    readonly property string wrong: np ? "गलत" : qsTr("Wrong")
    readonly property string selected: np ? "छानिएको" : qsTr("Selected")
    readonly property string expand: np ? "खोल्नुहोस्" : qsTr("Expand")
    readonly property string collapse: np ? "बन्द गर्नुहोस्" : qsTr("Collapse")
    readonly property string timeLeft: np ? "बाँकी समय" : qsTr("Time left")
}
