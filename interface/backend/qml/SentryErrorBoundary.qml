import QtQuick
import Korvana.Style as K
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Backend

// The error screen of last resort: builds `content` and, when a screen below fails, shows the fallback.
// "Try Again" and "Restart App" both clear the failure and build the tree again.
Item {
    id: boundary

    property Component content
    readonly property alias logic: logic
    readonly property Item contentItem: loader.item as Item

    ErrorBoundaryLogic {
        id: logic

        // Script failures count only when they come from this boundary's own content.
        subtree: loader
        building: true
        onRebuildRequested: {
            loader.active = false;
            building = true;
            loader.active = Qt.binding(() => !logic.hasError);
        }
    }

    Loader {
        id: loader

        anchors.fill: parent
        // Keyboard focus passes through to the content.
        focus: true
        active: !logic.hasError
        sourceComponent: boundary.content
        onLoaded: logic.building = false
        onStatusChanged: {
            if (status !== Loader.Loading)
                logic.building = false;
            if (status === Loader.Error)
                logic.capture("Error: the screen could not be built", String(boundary.content ? boundary.content.url : ""));
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: logic.hasError
        color: palette.window

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(K.Tokens.toastMaxWidth + K.Tokens.space16, parent.width - 2 * K.Tokens.space6)
            spacing: K.Tokens.space3

            Label {
                objectName: "errorTitle"
                text: logic.title
                font.pixelSize: K.Tokens.textHeadline
                font.bold: true
                Layout.alignment: Qt.AlignHCenter
            }

            Label {
                text: logic.message
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }

            Label {
                text: logic.errorIdLine
                visible: text.length > 0
                Layout.alignment: Qt.AlignHCenter
            }

            RowLayout {
                spacing: K.Tokens.space3
                Layout.alignment: Qt.AlignHCenter

                Button {
                    objectName: "tryAgainButton"
                    text: "Try Again"
                    onClicked: logic.tryAgain()
                }

                Button {
                    objectName: "restartAppButton"
                    text: "Restart App"
                    onClicked: logic.restartApp()
                }
            }
        }
    }
}
