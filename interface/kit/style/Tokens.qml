pragma Singleton
import QtQuick

// The design tokens of the whole interface: the one place that holds colours, type sizes, spacing,
// radii, elevation and motion. The application root binds `dark` and `language` from its stores.
QtObject {
    id: tokens

    // Inputs, bound by the program (or the gallery).
    property bool dark: false
    property string language: "en"
    readonly property bool devanagari: language === "np"
    // The application font in the language's family order (Devanagari first for Nepali, so its marks
    // sit inside controls). Popups take it: they inherit their font from the window, not the root.
    property font textFont: Qt.font({
            "family": "Inter"
        })

    // Spacing: a 4-point scale.
    readonly property int space1: 4
    readonly property int space2: 8
    readonly property int space3: 12
    readonly property int space4: 16
    readonly property int space5: 20
    readonly property int space6: 24
    readonly property int space8: 32
    readonly property int space10: 40
    readonly property int space12: 48
    readonly property int space16: 64

    // Radii.
    readonly property int radiusSmall: 6
    readonly property int radiusMedium: 10
    readonly property int radiusLarge: 14
    readonly property int radiusXLarge: 20
    readonly property int radiusFull: 999

    // Sizes of controls.
    readonly property int controlHeight: 40
    readonly property int controlHeightSmall: 32
    readonly property int controlHeightLarge: 48
    readonly property int rowHeight: 56
    readonly property int indicatorSize: 20
    readonly property int switchWidth: 40
    readonly property int switchHeight: 24
    readonly property int iconSizeSmall: 16
    readonly property int iconSize: 20
    readonly property int iconSizeLarge: 40
    readonly property int borderWidth: 1
    // Pictures in questions and in their options.
    readonly property int questionPictureMaxWidth: 320
    readonly property int questionPictureHeight: 200
    readonly property int optionPictureMaxWidth: 160
    readonly property int strokeWidth: 2
    readonly property int focusRingWidth: 2
    readonly property int focusRingGap: 3
    readonly property int progressHeight: 6
    readonly property int scrollBarWidth: 6
    readonly property int treeIndent: 24
    readonly property int sidePanelWidth: 360
    readonly property int sheetMaxWidth: 560
    readonly property int dialogMaxWidth: 480
    readonly property int menuMinWidth: 180
    readonly property int navWidth: 240
    readonly property int contentMaxWidth: 720
    readonly property int optionIndexSize: 28
    readonly property int badgeHeight: 20
    readonly property int chipHeight: 32
    readonly property int toastMaxWidth: 420
    readonly property int skeletonLine: 12
    // Below this window width a sheet rises from the bottom; above it, it is a centred dialog.
    readonly property int sheetBreakpoint: 768

    readonly property real disabledOpacity: 0.45
    readonly property real hoverOpacity: dark ? 0.08 : 0.05
    readonly property real pressedOpacity: dark ? 0.14 : 0.10

    // Elevation: blur radius, vertical offset and opacity of the shadow at each level.
    readonly property int elevation1Blur: 6
    readonly property int elevation1Offset: 1
    readonly property real elevation1Opacity: dark ? 0.40 : 0.07
    readonly property int elevation2Blur: 16
    readonly property int elevation2Offset: 4
    readonly property real elevation2Opacity: dark ? 0.45 : 0.09
    readonly property int elevation3Blur: 28
    readonly property int elevation3Offset: 10
    readonly property real elevation3Opacity: dark ? 0.55 : 0.14

    // Motion.
    readonly property int durationFast: 120
    readonly property int durationNormal: 200
    readonly property int durationSlow: 320
    readonly property int easingStandard: Easing.OutCubic
    readonly property int easingEmphasized: Easing.OutQuint
    readonly property int toastDuration: 3500
    readonly property int skeletonPulse: 900

    // Type scale. The family is the application font (Inter, with Noto Sans Devanagari behind it for
    // Nepali); Devanagari runs a step larger and with more leading so matras and conjuncts above and
    // below the line are never cut.
    readonly property int textCaption: devanagari ? 13 : 12
    readonly property int textLabel: devanagari ? 14 : 13
    readonly property int textBody: devanagari ? 16 : 15
    readonly property int textBodyLarge: devanagari ? 18 : 17
    readonly property int textTitle: devanagari ? 20 : 19
    readonly property int textHeadline: devanagari ? 25 : 24
    readonly property int textDisplay: devanagari ? 32 : 30
    readonly property real lineHeightBody: devanagari ? 1.5 : 1.35
    readonly property real lineHeightHeading: devanagari ? 1.4 : 1.2
    readonly property int weightRegular: Font.Normal
    readonly property int weightMedium: Font.Medium
    readonly property int weightSemiBold: Font.DemiBold
    readonly property int weightBold: Font.Bold

    // Palettes. Pairs of text on background are checked for contrast by the kit's contrast test.
    readonly property color background: dark ? "#0f1218" : "#f5f6f9"
    readonly property color surface: dark ? "#171b23" : "#ffffff"
    readonly property color surfaceRaised: dark ? "#1e232d" : "#ffffff"
    readonly property color surfaceMuted: dark ? "#232935" : "#eef0f4"
    readonly property color surfaceHover: dark ? "#262c39" : "#f2f4f8"
    readonly property color border: dark ? "#2c3340" : "#e1e5ec"
    readonly property color borderStrong: dark ? "#3b4352" : "#cdd3dd"
    // Outlines of check boxes, radio buttons and fields: 3:1 against surfaces (non-text contrast).
    readonly property color controlOutline: dark ? "#6f7a8d" : "#7d879a"

    readonly property color textPrimary: dark ? "#e9ecf2" : "#171c26"
    readonly property color textSecondary: dark ? "#b5bdcb" : "#475264"
    readonly property color textMuted: dark ? "#939cac" : "#5d6879"
    readonly property color textDisabled: dark ? "#5d6576" : "#a3abb8"
    readonly property color textPlaceholder: dark ? "#8b94a5" : "#667183"

    readonly property color accent: dark ? "#9aa8ff" : "#3d4fd1"
    readonly property color accentHover: dark ? "#b0bbff" : "#3443bb"
    readonly property color accentPressed: dark ? "#c4cdff" : "#2b38a3"
    readonly property color accentSubtle: dark ? "#252c52" : "#eceefd"
    readonly property color textOnAccent: dark ? "#10142b" : "#ffffff"
    readonly property color textOnAccentSubtle: dark ? "#ced5ff" : "#2b38a3"
    readonly property color accentText: dark ? "#a9b5ff" : "#3443bb"

    readonly property color success: dark ? "#56c98f" : "#1c7a4a"
    readonly property color successSubtle: dark ? "#15301f" : "#e5f4eb"
    readonly property color textOnSuccess: dark ? "#0b1f13" : "#ffffff"
    readonly property color textOnSuccessSubtle: dark ? "#9fe4bd" : "#14613a"

    readonly property color warning: dark ? "#e9b44f" : "#a86a00"
    readonly property color warningSubtle: dark ? "#33280f" : "#fdf3dc"
    readonly property color textOnWarningSubtle: dark ? "#f3d08a" : "#7a4d00"

    readonly property color danger: dark ? "#ff8a80" : "#c3342b"
    readonly property color dangerHover: dark ? "#ffa399" : "#a92a22"
    readonly property color dangerSubtle: dark ? "#3a1d1e" : "#fdecea"
    readonly property color textOnDanger: dark ? "#2a0c0a" : "#ffffff"
    readonly property color textOnDangerSubtle: dark ? "#ffc2bc" : "#9b241d"

    readonly property color focusRing: dark ? "#b0bbff" : "#3d4fd1"
    readonly property color scrim: dark ? "#99000000" : "#66101828"
    readonly property color shadow: dark ? "#000000" : "#101828"
    readonly property color skeleton: dark ? "#252b37" : "#e7eaf0"
    readonly property color skeletonHighlight: dark ? "#2f3645" : "#f1f3f7"
    readonly property color toastBackground: dark ? "#e9ecf2" : "#1f2533"
    readonly property color textOnToast: dark ? "#171c26" : "#f5f6f9"
    // Hover and press veils are drawn in the text colour at hoverOpacity / pressedOpacity.
    readonly property color stateLayer: textPrimary
    readonly property color transparent: "transparent"

    // Qt adds the extra height of a proportional line height below each line. This much padding
    // above keeps text centred beside icons and gives Devanagari marks that reach above Inter's
    // ascent (reph, chandrabindu) room inside the text item.
    function halfLeading(pixelSize, lineHeight) {
        return Math.ceil(pixelSize * 1.2 * (lineHeight - 1) / 2);
    }
}
