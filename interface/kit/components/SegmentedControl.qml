import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A row of mutually exclusive segments (a compact tab strip). `model` is a list of labels.
Rectangle {
    id: root

    property var model: []
    property int currentIndex: 0

    signal activated(int index)

    // The widest segment's natural width, for all of them. It is measured from the texts alone: a width
    // drawn from the row's own width fed back into the layout and grew a little on every pass.
    property real widestSegment: 0

    function measureSegments() {
        let widest = 0;
        for (let i = 0; i < segments.count; ++i) {
            const segment = segments.itemAt(i);
            if (segment)
                widest = Math.max(widest, segment.implicitWidth);
        }
        widestSegment = widest;
    }

    implicitWidth: model.length * widestSegment + Math.max(0, model.length - 1) * Tokens.space1 + 2 * Tokens.space1
    implicitHeight: Tokens.controlHeight
    radius: Tokens.radiusMedium
    color: Tokens.surfaceMuted

    Accessible.role: Accessible.PageTabList

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: Tokens.space1
        spacing: Tokens.space1

        Repeater {
            id: segments

            model: root.model
            onItemAdded: root.measureSegments()
            onItemRemoved: root.measureSegments()

            T.AbstractButton {
                id: segment

                required property int index
                required property string modelData
                // The row this segment sits in, and the control that holds the row.
                readonly property Row strip: parent as Row
                readonly property SegmentedControl control: strip.parent as SegmentedControl

                function choose() {
                    control.currentIndex = index;
                    control.activated(index);
                }

                height: strip.height
                width: (strip.width - (control.model.length - 1) * strip.spacing) / control.model.length
                implicitWidth: implicitContentWidth + 2 * Tokens.space4
                onImplicitWidthChanged: control.measureSegments()
                checked: control.currentIndex === index
                focusPolicy: Qt.StrongFocus
                font.pixelSize: Tokens.textLabel
                font.weight: checked ? Tokens.weightSemiBold : Tokens.weightMedium
                text: modelData

                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked

                onClicked: choose()
                Keys.onReturnPressed: choose()
                Keys.onEnterPressed: choose()
                Keys.onRightPressed: if (index + 1 < control.model.length)
                    nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onLeftPressed: if (index > 0)
                    nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

                contentItem: Text {
                    text: segment.text
                    font: segment.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segment.checked ? Tokens.textPrimary : Tokens.textSecondary
                }
                background: Rectangle {
                    radius: Tokens.radiusSmall
                    color: segment.checked ? Tokens.surfaceRaised : Tokens.transparent
                    border.width: segment.checked ? Tokens.borderWidth : 0
                    border.color: Tokens.border
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Tokens.stateLayer
                        opacity: !segment.checked && segment.hovered ? Tokens.hoverOpacity : 0
                    }
                    FocusRing {
                        visible: segment.visualFocus
                        ringRadius: parent.radius
                    }
                }
            }
        }
    }
}
