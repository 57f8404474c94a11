import QtQuick
import QtTest
import Korvana.Style
import Korvana.Components

// Choice controls: the quiz answer option's states, check and radio options, tree rows and the
// segmented control, driven by keyboard and mouse.
Item {
    id: root
    width: 600
    height: 500

    Column {
        id: answers
        width: 400
        spacing: 8
        AnswerOption {
            id: first
            width: parent.width
            number: 1
            text: "Four"
        }
        AnswerOption {
            id: second
            width: parent.width
            number: 2
            text: "Five"
        }
        AnswerOption {
            id: third
            width: parent.width
            number: 3
            text: "Six"
        }
    }

    Component {
        id: checkOption
        CheckOption {
            y: 200
            width: 300
            text: "Physics"
        }
    }
    Component {
        id: radioOption
        RadioOption {
            y: 200
            width: 300
            text: "Nepali"
        }
    }
    Component {
        id: treeRow
        TreeRow {
            y: 200
            width: 300
            text: "Mechanics"
            hasChildren: true
        }
    }
    Component {
        id: segmented
        SegmentedControl {
            y: 200
            width: 300
            model: ["Practice", "Exam", "Review"]
        }
    }

    TestCase {
        name: "Options"
        when: windowShown

        function init() {
            for (const option of [first, second, third]) {
                option.checked = false;
                option.result = "";
                option.enabled = true;
            }
            Tokens.language = "en";
            root.forceActiveFocus();
        }

        function test_answerStates_data() {
            return [{
                    "tag": "idle",
                    "checked": false,
                    "result": "",
                    "enabled": true,
                    "state": "idle"
                }, {
                    "tag": "selected",
                    "checked": true,
                    "result": "",
                    "enabled": true,
                    "state": "selected"
                }, {
                    "tag": "correct",
                    "checked": false,
                    "result": "correct",
                    "enabled": false,
                    "state": "correct"
                }, {
                    "tag": "wrong",
                    "checked": true,
                    "result": "wrong",
                    "enabled": false,
                    "state": "wrong"
                }, {
                    "tag": "disabled",
                    "checked": false,
                    "result": "",
                    "enabled": false,
                    "state": "disabled"
                },];
        }

        function test_answerStates(data) {
            first.checked = data.checked;
            first.result = data.result;
            first.enabled = data.enabled;
            compare(first.visualState, data.state);
            const fills = {
                "idle": Tokens.surface,
                "selected": Tokens.accentSubtle,
                "correct": Tokens.successSubtle,
                "wrong": Tokens.dangerSubtle,
                "disabled": Tokens.surface
            };
            tryCompare(first.background, "color", fills[data.state]);
            if (data.state === "correct" || data.state === "wrong")
                compare(first.Accessible.description, data.state === "correct" ? "Correct" : "Wrong");
        }

        function test_answerKeys_data() {
            return [{
                    "tag": "space",
                    "key": Qt.Key_Space
                }, {
                    "tag": "enter",
                    "key": Qt.Key_Return
                }];
        }

        // The key selects the focused answer; the others let go, as radio buttons do.
        function test_answerKeys(data) {
            second.checked = true;
            first.forceActiveFocus(Qt.TabFocusReason);
            verify(first.activeFocus, "focused");
            verify(first.visualFocus, "keyboard focus shows");
            keyClick(data.key);
            compare(first.visualState, "selected");
            compare(second.visualState, "idle");
            // Pressing the chosen answer again keeps it chosen.
            keyClick(data.key);
            compare(first.checked, true);
        }

        function test_answerTabOrder() {
            first.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(second.activeFocus);
            second.enabled = false;
            first.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(third.activeFocus, "a disabled answer is skipped");
        }

        function test_answerDisabledIgnoresInput() {
            first.enabled = false;
            mouseClick(first);
            first.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(first.checked, false);
            compare(first.visualState, "disabled");
        }

        function test_answerNumber() {
            compare(first.Accessible.name, "1. Four");
            compare(first.Accessible.role, Accessible.RadioButton);
            const badge = first.contentItem.children[0].children[0];
            compare(badge.text, "1");
            Tokens.language = "np";
            compare(badge.text, "१");
        }

        function test_checkOptionToggles_data() {
            return [{
                    "tag": "space",
                    "key": Qt.Key_Space
                }, {
                    "tag": "enter",
                    "key": Qt.Key_Return
                }];
        }

        function test_checkOptionToggles(data) {
            const option = createTemporaryObject(checkOption, root);
            option.forceActiveFocus(Qt.TabFocusReason);
            keyClick(data.key);
            compare(option.checked, true);
            keyClick(data.key);
            compare(option.checked, false);
            compare(option.Accessible.role, Accessible.CheckBox);
        }

        function test_radioOptionOnlyChecks() {
            const option = createTemporaryObject(radioOption, root);
            option.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Return);
            compare(option.checked, true);
            keyClick(Qt.Key_Return);
            compare(option.checked, true);
        }

        function test_treeRowExpands() {
            const row = createTemporaryObject(treeRow, root);
            const spy = signalSpy.createObject(row, {
                    "target": row,
                    "signalName": "expandToggled"
                });
            row.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Return);
            compare(row.expanded, true);
            keyClick(Qt.Key_Left);
            compare(row.expanded, false);
            keyClick(Qt.Key_Right);
            compare(row.expanded, true);
            keyClick(Qt.Key_Space);
            compare(row.expanded, false);
            compare(spy.count, 4);
            // A leaf has nothing to open.
            row.hasChildren = false;
            keyClick(Qt.Key_Return);
            compare(row.expanded, false);
        }

        // In a row layout the control keeps its natural width through changes of the chosen segment
        // (its width once fed back into itself and grew on every layout pass), and fits its widest label.
        function test_segmentedWidthIsStable() {
            const layout = createTemporaryQmlObject("import QtQuick; import QtQuick.Layouts; import Korvana.Components; " + "RowLayout { y: 260; SegmentedControl { model: [\"EN\", \"नेपाली भाषा\"] } }", root);
            const control = layout.children[0];
            waitForRendering(layout);
            const natural = control.implicitWidth;
            const segments = control.children[0].children;
            verify(segments[1].implicitWidth > segments[0].implicitWidth);
            fuzzyCompare(segments[0].width, segments[1].width, 0.5);
            verify(segments[1].width >= segments[1].implicitWidth - 0.5);
            // The chosen label is set heavier, so each choice has its own width; choosing again gives the same.
            control.currentIndex = 1;
            waitForRendering(layout);
            const second = control.width;
            for (let i = 0; i < 6; ++i) {
                control.currentIndex = i % 2;
                waitForRendering(layout);
            }
            fuzzyCompare(control.width, second, 0.5);
            control.currentIndex = 0;
            waitForRendering(layout);
            fuzzyCompare(control.width, natural, 0.5);
            verify(control.width < 2 * segments[1].implicitWidth + 40);
        }

        function test_segmentedKeys() {
            const control = createTemporaryObject(segmented, root);
            const spy = signalSpy.createObject(control, {
                    "target": control,
                    "signalName": "activated"
                });
            const segments = control.children[0].children;
            segments[0].forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Right);
            verify(segments[1].activeFocus);
            keyClick(Qt.Key_Space);
            compare(control.currentIndex, 1);
            keyClick(Qt.Key_Tab);
            verify(segments[2].activeFocus);
            keyClick(Qt.Key_Return);
            compare(control.currentIndex, 2);
            compare(spy.count, 2);
            compare(spy.signalArguments[1][0], 2);
        }
    }

    Component {
        id: signalSpy
        SignalSpy {
        }
    }
}
