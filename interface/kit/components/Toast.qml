import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A short message at the bottom of the window that goes away by itself. show(text, tone).
T.Popup {
    id: control

    property string text
    property string tone: "neutral"
    property int timeout: Tokens.toastDuration

    function show(message, messageTone) {
        text = message;
        tone = messageTone === undefined ? "neutral" : messageTone;
        open();
        timer.restart();
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - Tokens.space8 : 0
    width: Math.min(implicitWidth, Tokens.toastMaxWidth)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    // Templates give a popup no height of its own; without this the background draws at zero height.
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: Tokens.space3
    horizontalPadding: Tokens.space4
    closePolicy: T.Popup.CloseOnEscape
    focus: false

    Timer {
        id: timer
        interval: control.timeout
        onTriggered: control.close()
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Tokens.durationNormal
            }
            NumberAnimation {
                property: "scale"
                from: 0.96
                to: 1
                duration: Tokens.durationNormal
                easing.type: Tokens.easingStandard
            }
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Tokens.durationNormal
        }
    }

    contentItem: Row {
        Accessible.role: Accessible.AlertMessage
        Accessible.name: control.text
        spacing: Tokens.space2
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.tone !== "neutral"
            width: Tokens.iconSize
            height: Tokens.iconSize
            name: control.tone === "success" ? "circle-check" : control.tone === "danger" ? "circle-alert" : "info"
            color: Tokens.textOnToast
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Tokens.toastMaxWidth - control.leftPadding - control.rightPadding - Tokens.iconSize - parent.spacing)
            text: control.text
            font.pixelSize: Tokens.textBody
            font.weight: Tokens.weightMedium
            color: Tokens.textOnToast
            wrapMode: Text.Wrap
        }
    }

    background: Rectangle {
        radius: Tokens.radiusMedium
        color: Tokens.toastBackground
        Shadow {
            level: 2
            radius: parent.radius
        }
    }
}
