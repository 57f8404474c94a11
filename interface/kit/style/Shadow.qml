import QtQuick
import Korvana.Style

// The soft shadow of elevation `level` (1–3) under its parent, whose corners have `radius`.
Elevation {
    property int level: 1

    readonly property int extent: level === 3 ? Tokens.elevation3Blur : level === 2 ? Tokens.elevation2Blur : Tokens.elevation1Blur

    anchors.fill: parent
    anchors.margins: -extent
    z: -1
    visible: level > 0
    blur: extent
    offsetY: level === 3 ? Tokens.elevation3Offset : level === 2 ? Tokens.elevation2Offset : Tokens.elevation1Offset
    color: Qt.rgba(Tokens.shadow.r, Tokens.shadow.g, Tokens.shadow.b, level === 3 ? Tokens.elevation3Opacity : level === 2 ? Tokens.elevation2Opacity : Tokens.elevation1Opacity)
}
