pragma Singleton
import QtQuick
import Korvana.Frame

// Colours and type of the whole interface, light or dark as ThemeStore resolves the user's choice.
QtObject {
    readonly property bool dark: ThemeStore.dark
    readonly property string scheme: ThemeStore.scheme

    // Surfaces
    readonly property color background: dark ? "#0f1115" : "#f7f8fa"
    readonly property color surface: dark ? "#181b21" : "#ffffff"
    readonly property color surfaceRaised: dark ? "#20242c" : "#ffffff"
    readonly property color surfaceMuted: dark ? "#262b34" : "#f1f3f6"
    readonly property color border: dark ? "#2f3540" : "#e3e6eb"
    readonly property color divider: dark ? "#2a2f38" : "#eceef2"
    readonly property color overlay: dark ? "#b3000000" : "#66000000"

    // Text
    readonly property color text: dark ? "#eef0f3" : "#1f2937"
    readonly property color textSecondary: dark ? "#a8b0bd" : "#4b5563"
    readonly property color textMuted: dark ? "#7b8494" : "#8a93a3"
    readonly property color textOnPrimary: "#ffffff"

    // Brand and states
    readonly property color primary: dark ? "#5b8def" : "#2458d6"
    readonly property color primaryHover: dark ? "#7aa3f3" : "#1d49b5"
    readonly property color primaryMuted: dark ? "#1d2a45" : "#e6eefc"
    readonly property color accent: dark ? "#f5b64a" : "#e89a12"
    readonly property color success: dark ? "#3ecf8e" : "#14925a"
    readonly property color successMuted: dark ? "#173528" : "#e3f6ec"
    readonly property color warning: dark ? "#f1b44c" : "#b7791f"
    readonly property color warningMuted: dark ? "#3a2e17" : "#fdf3e1"
    readonly property color danger: dark ? "#f26d6d" : "#d03434"
    readonly property color dangerMuted: dark ? "#3d1f22" : "#fde8e8"
    readonly property color focusRing: dark ? "#7aa3f3" : "#2458d6"

    // Type sizes. The application font already is Inter with the bundled Devanagari face behind it;
    // screens should not set a family, or Nepali loses its face.
    readonly property int fontSizeSmall: 12
    readonly property int fontSizeBody: 14
    readonly property int fontSizeLarge: 16
    readonly property int fontSizeTitle: 20
    readonly property int fontSizeHeadline: 28

    // Shape and spacing
    readonly property int radiusSmall: 6
    readonly property int radius: 10
    readonly property int radiusLarge: 16
    readonly property int spacing: 8
    readonly property int spacingLarge: 16
}
