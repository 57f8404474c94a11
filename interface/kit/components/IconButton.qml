import QtQuick
import Korvana.Style

// A round button showing only an icon; `label` names it for screen readers and the tool tip.
RoundButton {
    id: control

    property string iconName
    property string label

    icon.name: iconName
    text: label
    display: RoundButton.IconOnly

    ToolTip.visible: hovered && label !== ""
    ToolTip.text: label
}
