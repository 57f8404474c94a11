import QtQuick
import Korvana.Style

// A labelled progress bar: the label, the value as a percentage (or `valueText`) and the bar.
Column {
    id: root

    property string label
    property real value: 0
    property bool indeterminate: false
    property string valueText: Math.round(value * 100) + "%"

    spacing: Tokens.space2

    Accessible.role: Accessible.ProgressBar
    Accessible.name: label
    Accessible.description: valueText

    Item {
        width: root.width
        implicitHeight: Math.max(labelText.implicitHeight, valueLabel.implicitHeight)
        visible: root.label !== ""
        Text {
            id: labelText
            anchors.left: parent.left
            text: root.label
            font.pixelSize: Tokens.textLabel
            font.weight: Tokens.weightMedium
            color: Tokens.textPrimary
        }
        Text {
            id: valueLabel
            anchors.right: parent.right
            visible: !root.indeterminate
            text: root.valueText
            font.pixelSize: Tokens.textLabel
            color: Tokens.textMuted
        }
    }
    ProgressBar {
        width: root.width
        value: root.value
        indeterminate: root.indeterminate
    }
}
