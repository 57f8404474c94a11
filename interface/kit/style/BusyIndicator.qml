import QtQuick
import QtQuick.Templates as T

// A spinning arc in the accent colour (or `tint`).
T.BusyIndicator {
    id: control

    property color tint: Tokens.accent

    implicitWidth: Tokens.iconSizeLarge
    implicitHeight: Tokens.iconSizeLarge

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Loading")

    contentItem: Item {
        opacity: control.running ? 1 : 0
        Behavior on opacity  {
            NumberAnimation {
                duration: Tokens.durationNormal
            }
        }

        Canvas {
            anchors.fill: parent
            property color tint: control.tint
            onTintChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                const line = Math.max(Tokens.strokeWidth, width / 10);
                const r = (Math.min(width, height) - line) / 2;
                ctx.lineWidth = line;
                ctx.lineCap = "round";
                ctx.strokeStyle = Qt.rgba(tint.r, tint.g, tint.b, 0.2);
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI);
                ctx.stroke();
                ctx.strokeStyle = tint;
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2, Math.PI / 3);
                ctx.stroke();
            }
            RotationAnimator on rotation  {
                from: 0
                to: 360
                duration: Tokens.durationSlow * 3
                loops: Animation.Infinite
                running: control.running && control.visible
            }
        }
    }
}
