import QtQuick

// The keyboard focus ring: drawn around its parent while that control has visual focus (reached by
// Tab or a shortcut, not clicked).
Rectangle {
    property real ringRadius: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -Tokens.focusRingGap
    radius: ringRadius + Tokens.focusRingGap
    color: Tokens.transparent
    border.width: Tokens.focusRingWidth
    border.color: Tokens.focusRing
}
