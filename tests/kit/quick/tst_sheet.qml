import QtQuick
import QtTest
import Korvana.Style
import Korvana.Components

// The sheet rises from the bottom on narrow windows and is a centred dialog on wide ones; the
// dialogs answer with their signals.
Item {
    id: root
    width: 1200
    height: 800

    Item {
        id: host
        height: 700
    }

    Component {
        id: sheet
        Sheet {
            title: "Font size"
            parent: host
            Rectangle {
                width: 100
                height: 120
            }
        }
    }
    Component {
        id: confirm
        ConfirmDialog {
            parent: root
            title: "Logout Confirmation"
            message: "Are you sure you want to logout?"
        }
    }

    TestCase {
        name: "Sheet"
        when: windowShown

        function test_mode_data() {
            return [{
                    "tag": "phone",
                    "width": 420,
                    "mode": "bottom"
                }, {
                    "tag": "just below",
                    "width": Tokens.sheetBreakpoint - 1,
                    "mode": "bottom"
                }, {
                    "tag": "breakpoint",
                    "width": Tokens.sheetBreakpoint,
                    "mode": "dialog"
                }, {
                    "tag": "desktop",
                    "width": 1100,
                    "mode": "dialog"
                },];
        }

        function test_mode(data) {
            host.width = data.width;
            const s = createTemporaryObject(sheet, root);
            s.open();
            tryCompare(s, "opened", true);
            compare(s.mode, data.mode);
            if (data.mode === "bottom") {
                compare(s.width, host.width);
                fuzzyCompare(s.y + s.height, host.height, 1);
            } else {
                verify(s.width <= Tokens.sheetMaxWidth);
                fuzzyCompare(s.x, (host.width - s.width) / 2, 1);
                fuzzyCompare(s.y, (host.height - s.height) / 2, 1);
            }
            keyClick(Qt.Key_Escape);
            tryCompare(s, "visible", false);
        }

        // The window narrows while the sheet is open: it turns into a bottom sheet.
        function test_modeFollowsWidth() {
            host.width = 1000;
            const s = createTemporaryObject(sheet, root);
            s.open();
            compare(s.mode, "dialog");
            host.width = 500;
            compare(s.mode, "bottom");
            compare(s.width, 500);
        }

        function test_confirm() {
            const dialog = createTemporaryObject(confirm, root);
            const confirmed = signalSpy.createObject(root, {
                    "target": dialog,
                    "signalName": "confirmed"
                });
            const cancelled = signalSpy.createObject(root, {
                    "target": dialog,
                    "signalName": "cancelled"
                });
            dialog.open();
            tryCompare(dialog, "opened", true);
            const ok = findChild(dialog.footer, "confirmButton");
            const cancel = findChild(dialog.footer, "cancelButton");
            compare(ok.text, "Confirm");
            compare(cancel.text, "Cancel");
            ok.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Return);
            compare(confirmed.count, 1);
            // Busy: the confirming button spins and the dialog cannot be cancelled.
            dialog.busy = true;
            keyClick(Qt.Key_Space);
            compare(confirmed.count, 1);
            verify(!cancel.enabled);
            dialog.busy = false;
            cancel.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Space);
            compare(cancelled.count, 1);
            tryCompare(dialog, "visible", false);
        }
    }

    Component {
        id: signalSpy
        SignalSpy {
        }
    }
}
