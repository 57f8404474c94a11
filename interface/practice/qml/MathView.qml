import QtQuick
import Korvana.Style
import Korvana.Practice

// One formula: display maths (its own scrollable, centred line) or inline maths (flows with the
// text; tall formulas become centred blocks). Until MathJax has drawn it the TeX shows muted.
Item {
    id: root

    property string tex
    property bool display: false
    property color color: Tokens.textPrimary
    // Base font size; 0 means 17 times the reader scale.
    property real baseFontSize: 0
    property real readerScale: 1
    readonly property real baseSize: baseFontSize > 0 ? baseFontSize : 17 * readerScale
    readonly property var plan: ContentTransforms.mathPlan(tex, display, baseSize)
    readonly property real size: plan.size
    readonly property bool nativeLayout: plan.mode === "row"
    readonly property bool ready: nativeLayout || svg.ready
    // Read by the surrounding flow: a block takes a whole line.
    readonly property bool block: display || plan.tallByPattern || (svg.ready && svg.implicitHeight > 1.5 * 1.4 * size)
    readonly property real blockPadding: display ? 0.25 * size : 0.7 * size
    readonly property real outerMargin: display ? 40 * readerScale : 0
    readonly property real contentWidth: nativeLayout ? nativeRow.implicitWidth : (svg.ready ? svg.implicitWidth : fallback.implicitWidth)
    readonly property real contentHeight: nativeLayout ? nativeRow.implicitHeight : (svg.ready ? svg.implicitHeight : fallback.implicitHeight)

    // As a block: where the drawn formula's baseline and right edge are, so punctuation written right
    // after it (a full stop, a danda) can sit beside it instead of on a line of its own.
    readonly property real blockBaseline: block ? scroller.y + (nativeLayout ? nativeRow.baselineOffset : svg.ready ? svg.baselineOffset : fallback.baselineOffset) : 0
    readonly property real blockContentRight: block ? Math.max(0, (width - contentWidth) / 2) + contentWidth : 0

    implicitWidth: contentWidth
    implicitHeight: block ? contentHeight + 2 * blockPadding + 2 * outerMargin : contentHeight
    baselineOffset: block ? 0 : (nativeLayout ? nativeRow.baselineOffset : svg.ready ? svg.baselineOffset : fallback.baselineOffset)

    Flickable {
        id: scroller

        x: 0
        y: root.block ? root.outerMargin + root.blockPadding : 0
        width: root.block ? root.width : root.contentWidth
        height: root.contentHeight
        contentWidth: root.nativeLayout ? width : Math.max(width, root.contentWidth)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: root.block && root.contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        clip: root.block

        Item {
            width: scroller.contentWidth
            height: scroller.height

            MathSvgImage {
                id: svg

                visible: !root.nativeLayout && ready
                tex: root.nativeLayout ? "" : root.plan.tex
                fontSize: root.size
                color: root.color
                x: root.block ? Math.max(0, (parent.width - width) / 2) : 0
                width: implicitWidth
                height: implicitHeight
            }

            Text {
                id: fallback

                visible: !root.nativeLayout && !svg.ready
                text: root.tex
                color: root.color
                opacity: svg.failed ? 0.9 : 0.45
                font.family: "monospace"
                font.pixelSize: Math.max(12, root.size * 0.8)
                x: root.block ? Math.max(0, (parent.width - width) / 2) : 0
            }

            MathNativeRow {
                id: nativeRow

                visible: root.nativeLayout
                active: root.nativeLayout
                parts: root.plan.parts
                size: root.size
                color: root.color
                width: root.block ? scroller.width : implicitWidth
            }
        }
    }
}
