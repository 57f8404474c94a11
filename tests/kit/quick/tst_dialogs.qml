import QtQuick
import QtQuick.Controls
import QtTest
import Korvana.Style
import Korvana.Components

// Dialogs made while the item they belong to is still zero wide (a screen before its first layout),
// then shown and widened: no binding loop, and the title and message follow the width.
Item {
    id: root

    width: 1000
    height: 700

    Item {
        id: host

        width: 0
        height: 0
    }

    Component {
        id: confirm

        ConfirmDialog {
            anchors.centerIn: Overlay.overlay
            title: "End Quiz"
            message: "Are you sure you want to end this quiz session? Your progress will not be saved but will be synced later."
            confirmText: "End Quiz"
            destructive: true
        }
    }
    Component {
        id: alert

        AlertDialog {
            anchors.centerIn: Overlay.overlay
            title: "Submission Failed"
            message: "Could not save your progress. Please try again."
            tone: "danger"
        }
    }
    Component {
        id: plain

        Dialog {
            anchors.centerIn: Overlay.overlay
            width: Math.min(Tokens.dialogMaxWidth, parent ? parent.width - 2 * Tokens.space8 : Tokens.dialogMaxWidth)
            title: "A rather long dialog title that has to be cut short when the dialog is narrow"
            standardButtons: Dialog.Ok

            Text {
                width: parent ? parent.width : 0
                text: "A message long enough to wrap onto more than one line in a narrow dialog."
                wrapMode: Text.Wrap
            }
        }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function init() {
            failOnWarning(/Binding loop/);
            host.width = 0;
            host.height = 0;
        }

        function findText(item, text) {
            if (item.text === text && item.visible)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text);
                if (found)
                    return found;
            }
            return null;
        }

        function test_zeroWideOwner_data() {
            return [{
                    "tag": "confirm",
                    "component": confirm
                }, {
                    "tag": "alert",
                    "component": alert
                }, {
                    "tag": "plain",
                    "component": plain
                }];
        }

        function test_zeroWideOwner(data) {
            const d = createTemporaryObject(data.component, host);
            verify(d);
            d.open();
            tryCompare(d, "opened", true);
            // The owner gets its size, as a screen does on its first layout.
            host.width = root.width;
            host.height = root.height;
            tryCompare(d, "width", Tokens.dialogMaxWidth);
            waitForRendering(root);
            fuzzyCompare(d.height, d.implicitHeight, 1);
            const title = findText(d.contentItem.parent, d.title);
            verify(title, "the title shows");
            verify(title.width > 0 && title.height > 0);
            verify(d.height < root.height, "the dialog fits: " + d.height);
            keyClick(Qt.Key_Escape);
            tryCompare(d, "visible", false);
        }
    }
}
