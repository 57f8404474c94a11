import QtQuick
import QtTest
import Korvana.Practice

// The daily limit dialog in a real window: its texts span the dialog, "Got it" has the focus once it
// opens, and "Got it", Esc and a press on the dimmed backdrop each ask the caller to close it.
Item {
    id: root

    width: 800
    height: 600

    DailyLimitDialog {
        id: dialog

        quota: ({
                "is_unlimited": false,
                "daily_limit": 20,
                "used_today": 20,
                "remaining": 0,
                "reset_at": "2099-01-01T00:00:00Z"
            })
        onCloseRequested: dialog.close()
    }

    SignalSpy {
        id: closeSpy

        target: dialog
        signalName: "closeRequested"
    }

    TestCase {
        name: "DailyLimitDialog"
        when: windowShown

        function init() {
            closeSpy.clear();
            dialog.open();
            tryCompare(dialog, "opened", true);
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false);
        }

        function test_layout() {
            const button = findChild(dialog.contentItem, "dailyLimitGotIt");
            verify(button !== null);
            tryVerify(() => button.activeFocus, 2000, "Got it has the focus");
            verify(dialog.texts.title.length > 0);
            verify(dialog.texts.message.length > 0);
            compare(button.text, dialog.texts.button);
            // The content column spans the dialog and sets its height.
            const column = dialog.contentChildren[0];
            compare(column.width, dialog.availableWidth);
            verify(column.implicitHeight > button.height);
            compare(dialog.availableHeight, column.implicitHeight);
        }

        function test_closing_data() {
            return [{
                    "tag": "Got it"
                }, {
                    "tag": "Esc"
                }, {
                    "tag": "backdrop"
                }];
        }

        function test_closing(data) {
            const button = findChild(dialog.contentItem, "dailyLimitGotIt");
            tryVerify(() => button.activeFocus);
            if (data.tag === "Got it")
                mouseClick(button);
            else if (data.tag === "Esc")
                keyClick(Qt.Key_Escape);
            else
                mouseClick(root, 10, 10);
            compare(closeSpy.count, 1);
            tryCompare(dialog, "visible", false);
        }
    }
}
