import QtQuick
import QtTest
import Korvana.Style
import Korvana.Components

// Buttons of every kind: keyboard activation, disabled and busy buttons that do not fire, and the
// focus ring that shows for keyboard focus only.
Item {
    id: root
    width: 600
    height: 400

    Button {
        id: before
        text: "Before"
    }

    Component {
        id: actionButton
        ActionButton {
            x: 20
            y: 60
            text: "Save"
        }
    }
    Component {
        id: iconButton
        IconButton {
            x: 20
            y: 60
            iconName: "settings"
            label: "Settings"
        }
    }
    Component {
        id: plainButton
        Button {
            x: 20
            y: 60
            text: "Plain"
        }
    }
    Component {
        id: chip
        Chip {
            x: 20
            y: 60
            text: "Tag"
        }
    }
    Component {
        id: listRow
        ListRow {
            x: 20
            y: 60
            width: 300
            text: "Row"
        }
    }
    Component {
        id: toolButton
        ToolButton {
            x: 20
            y: 60
            icon.name: "menu"
            text: "Menu"
        }
    }

    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function init() {
            clicks.clear();
        }

        function make(component, properties) {
            const button = createTemporaryObject(component, root, properties || {});
            verify(button);
            clicks.target = button;
            return button;
        }

        // Tab reaches the button from the one before it; then the key fires it.
        function tabTo(button) {
            before.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            tryCompare(button, "activeFocus", true);
        }

        function test_keys_data() {
            const kinds = [["action", actionButton], ["icon", iconButton], ["plain", plainButton], ["chip", chip], ["row", listRow], ["tool", toolButton]];
            const rows = [];
            for (const kind of kinds) {
                rows.push({
                        "tag": kind[0] + " space",
                        "component": kind[1],
                        "key": Qt.Key_Space
                    });
                rows.push({
                        "tag": kind[0] + " enter",
                        "component": kind[1],
                        "key": Qt.Key_Return
                    });
                rows.push({
                        "tag": kind[0] + " keypad enter",
                        "component": kind[1],
                        "key": Qt.Key_Enter
                    });
            }
            return rows;
        }

        function test_keys(data) {
            const button = make(data.component);
            tabTo(button);
            verify(button.visualFocus, "Tab focus is visual focus");
            compare(button.Accessible.role === Accessible.Button || button.Accessible.role === Accessible.ListItem, true);
            verify(button.Accessible.name !== "", "the button names itself");
            keyClick(data.key);
            compare(clicks.count, 1);
        }

        function test_disabledDoesNotFire_data() {
            return [{
                    "tag": "action",
                    "component": actionButton
                }, {
                    "tag": "icon",
                    "component": iconButton
                }, {
                    "tag": "chip",
                    "component": chip
                }, {
                    "tag": "row",
                    "component": listRow
                }];
        }

        function test_disabledDoesNotFire(data) {
            const button = make(data.component, {
                    "enabled": false
                });
            mouseClick(button);
            before.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(!button.activeFocus, "a disabled button is skipped by Tab");
            button.forceActiveFocus();
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Return);
            compare(clicks.count, 0);
        }

        function test_busyDoesNotFire() {
            const button = make(actionButton, {
                    "busy": true
                });
            const spinner = findChild(button, "buttonBusyIndicator");
            verify(spinner);
            verify(spinner.visible && spinner.running, "a busy button shows its spinner");
            mouseClick(button);
            tabTo(button);
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Return);
            compare(clicks.count, 0);
            // Once the work is over it fires again.
            button.busy = false;
            verify(!spinner.visible);
            keyClick(Qt.Key_Space);
            mouseClick(button);
            compare(clicks.count, 2);
        }

        function near(pixel, colour) {
            return Math.abs(pixel.r - colour.r) + Math.abs(pixel.g - colour.g) + Math.abs(pixel.b - colour.b) < 0.1;
        }

        // The ring appears for keyboard focus, not after a mouse press; it is drawn outside the button.
        function test_focusRing_data() {
            return [{
                    "tag": "action",
                    "component": actionButton
                }, {
                    "tag": "icon",
                    "component": iconButton
                }, {
                    "tag": "chip",
                    "component": chip
                }, {
                    "tag": "row",
                    "component": listRow
                }];
        }

        function test_focusRing(data) {
            const button = make(data.component);
            const ring = findChild(button, "focusRing");
            verify(ring, "the control has a focus ring");
            // On the ring's left edge, level with the control's middle.
            const px = button.x - Tokens.focusRingGap + 1;
            const py = button.y + button.height / 2;
            mouseClick(button);
            verify(button.activeFocus);
            verify(!button.visualFocus, "a mouse press is not keyboard focus");
            verify(!ring.visible);
            verify(!near(grabImage(root).pixel(px, py), Tokens.focusRing));
            tabTo(button);
            verify(ring.visible);
            tryVerify(() => near(grabImage(root).pixel(px, py), Tokens.focusRing), 1000, "the ring is drawn");
        }

        function test_variants_data() {
            return [{
                    "tag": "primary",
                    "fill": "accent"
                }, {
                    "tag": "danger",
                    "fill": "danger"
                }, {
                    "tag": "secondary",
                    "fill": "surface"
                }, {
                    "tag": "ghost",
                    "fill": "transparent"
                }];
        }

        function test_variants(data) {
            const button = make(actionButton, {
                    "variant": data.tag
                });
            compare(button.background.color, Tokens[data.fill]);
        }
    }
}
