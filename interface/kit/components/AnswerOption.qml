import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// One answer of a multiple-choice question: its number (1–9) in a badge, then the answer text.
// `result` is set when the answer is revealed: "correct" or "wrong". `visualState` is what it shows:
// "correct", "wrong", "disabled", "selected" or "idle".
T.AbstractButton {
    id: control

    property int number: 1
    property string result
    readonly property string visualState: result === "correct" || result === "wrong" ? result : !enabled ? "disabled" : checked ? "selected" : "idle"

    readonly property color tone: visualState === "correct" ? Tokens.success : visualState === "wrong" ? Tokens.danger : visualState === "selected" ? Tokens.accent : Tokens.borderStrong
    readonly property color fill: visualState === "correct" ? Tokens.successSubtle : visualState === "wrong" ? Tokens.dangerSubtle : visualState === "selected" ? Tokens.accentSubtle : Tokens.surface
    readonly property color ink: visualState === "correct" ? Tokens.textOnSuccessSubtle : visualState === "wrong" ? Tokens.textOnDangerSubtle : visualState === "selected" ? Tokens.textOnAccentSubtle : Tokens.textPrimary
    // A result shows its mark (a check or a cross) after the text.
    readonly property bool marked: visualState === "correct" || visualState === "wrong"

    function activateByKey() {
        if (!enabled)
            return;
        if (!checked) {
            checked = true;
            toggled();
        }
        clicked();
    }

    checkable: true
    autoExclusive: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Tokens.space3
    leftPadding: Tokens.space3
    rightPadding: Tokens.space4
    spacing: Tokens.space3
    font.pixelSize: Tokens.textBody

    Accessible.role: Accessible.RadioButton
    Accessible.name: number + ". " + text
    Accessible.description: visualState === "correct" ? KitText.correct : visualState === "wrong" ? KitText.wrong : ""
    Accessible.checkable: true
    Accessible.checked: checked

    Keys.onReturnPressed: activateByKey()
    Keys.onEnterPressed: activateByKey()

    contentItem: Row {
        spacing: control.spacing
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Tokens.optionIndexSize
            height: Tokens.optionIndexSize
            radius: Tokens.radiusSmall
            color: control.visualState === "idle" || control.visualState === "disabled" ? Tokens.surfaceMuted : control.tone
            Text {
                anchors.centerIn: parent
                text: Tokens.devanagari ? String.fromCharCode(0x0966 + control.number) : control.number
                font.pixelSize: Tokens.textLabel
                font.weight: Tokens.weightSemiBold
                color: control.visualState === "idle" || control.visualState === "disabled" ? Tokens.textSecondary : control.visualState === "correct" ? Tokens.textOnSuccess : control.visualState === "wrong" ? Tokens.textOnDanger : Tokens.textOnAccent
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - Tokens.optionIndexSize - control.spacing - (control.marked ? Tokens.iconSize + control.spacing : 0)
            text: control.text
            font: control.font
            color: control.ink
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
            topPadding: Tokens.halfLeading(font.pixelSize, lineHeight)
        }
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.marked
            width: Tokens.iconSize
            height: Tokens.iconSize
            name: control.visualState === "correct" ? "circle-check" : "circle-x"
            color: control.tone
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.rowHeight
        radius: Tokens.radiusLarge
        opacity: control.visualState === "disabled" ? Tokens.disabledOpacity : 1
        color: control.fill
        border.width: control.visualState === "idle" || control.visualState === "disabled" ? Tokens.borderWidth : Tokens.strokeWidth
        border.color: control.visualState === "idle" && control.hovered ? Tokens.controlOutline : control.tone

        Behavior on color  {
            ColorAnimation {
                duration: Tokens.durationFast
            }
        }
        FocusRing {
            visible: control.visualFocus
            ringRadius: parent.radius
        }
    }
}
