import QtQuick
import Korvana.Style

// A fraction of two texts: numerator over a rule over denominator, at 0.84 of the size.
Item {
    id: root

    property string numerator
    property string denominator
    property real size: Tokens.textBodyLarge
    property color color: Tokens.textPrimary
    readonly property real partSize: 0.84 * size
    readonly property real rule: Math.max(1, 0.055 * size)
    readonly property real innerWidth: Math.min(360, Math.max(top.implicitWidth, bottom.implicitWidth))

    implicitWidth: innerWidth + Tokens.space1
    implicitHeight: top.height + rule + bottom.height + Tokens.space1
    // The rule sits on the maths axis, about a quarter of the size above the baseline.
    baselineOffset: top.height + 2 + rule / 2 + 0.27 * size

    Text {
        id: top

        width: root.innerWidth
        x: 2
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.numerator
        color: root.color
        font.pixelSize: root.partSize
    }

    Rectangle {
        x: 2
        y: top.height + 2
        width: root.innerWidth
        height: root.rule
        color: root.color
    }

    Text {
        id: bottom

        width: root.innerWidth
        x: 2
        y: top.height + root.rule + 4
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.denominator
        color: root.color
        font.pixelSize: root.partSize
    }
}
