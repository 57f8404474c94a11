import QtQuick
import Korvana.Style

// A row of a tree (course, subject, chapter): indented by `depth`, with an expander when it has
// children. Enter, Space or a press on a parent row toggles it; Right opens, Left closes.
ListRow {
    id: control

    property int depth: 0
    property bool hasChildren: false
    property bool expanded: false

    signal expandToggled(bool expanded)

    function setExpanded(open) {
        if (!hasChildren || expanded === open)
            return;
        expanded = open;
        expandToggled(open);
    }

    indent: depth * Tokens.treeIndent
    iconName: ""
    onClicked: setExpanded(!expanded)

    Accessible.role: Accessible.TreeItem
    Accessible.description: hasChildren ? (expanded ? KitText.collapse : KitText.expand) : ""

    Keys.onRightPressed: setExpanded(true)
    Keys.onLeftPressed: setExpanded(false)

    leading: IconGlyph {
        width: Tokens.iconSize
        height: Tokens.iconSize
        opacity: control.hasChildren ? 1 : 0
        name: "chevron-right"
        color: Tokens.textSecondary
        rotation: control.expanded ? 90 : 0
        Behavior on rotation  {
            NumberAnimation {
                duration: Tokens.durationFast
                easing.type: Tokens.easingStandard
            }
        }
    }
}
