import QtQuick
import QtTest
import Korvana.Style
import Korvana.Components

// StateView shows exactly one of its states; Retry asks again. CountdownText formats the time left.
Item {
    id: root
    width: 800
    height: 600

    StateView {
        id: view
        width: 600
        height: 400
        Text {
            id: content
            objectName: "content"
            text: "Loaded"
        }
    }

    SignalSpy {
        id: retries
        target: view
        signalName: "retryRequested"
    }

    CountdownText {
        id: countdown
        y: 450
    }

    TestCase {
        name: "StateView"
        when: windowShown

        function init() {
            Tokens.language = "en";
            retries.clear();
            view.spinner = false;
        }

        function visibleParts() {
            return {
                "skeleton": findChild(view, "stateSkeleton").visible,
                "spinner": findChild(view, "stateSpinner").visible,
                "message": findChild(view, "stateMessage").visible,
                "retry": findChild(view, "retryButton").visible,
                "content": content.visible
            };
        }

        function test_states_data() {
            return [{
                    "tag": "loading",
                    "spinner": false,
                    "parts": {
                        "skeleton": true,
                        "spinner": false,
                        "message": false,
                        "retry": false,
                        "content": false
                    }
                }, {
                    "tag": "loading",
                    "spinner": true,
                    "parts": {
                        "skeleton": false,
                        "spinner": true,
                        "message": false,
                        "retry": false,
                        "content": false
                    }
                }, {
                    "tag": "empty",
                    "spinner": false,
                    "parts": {
                        "skeleton": false,
                        "spinner": false,
                        "message": true,
                        "retry": false,
                        "content": false
                    }
                }, {
                    "tag": "error",
                    "spinner": false,
                    "parts": {
                        "skeleton": false,
                        "spinner": false,
                        "message": true,
                        "retry": true,
                        "content": false
                    }
                }, {
                    "tag": "ready",
                    "spinner": false,
                    "parts": {
                        "skeleton": false,
                        "spinner": false,
                        "message": false,
                        "retry": false,
                        "content": true
                    }
                },];
        }

        function test_states(data) {
            view.status = data.tag;
            view.spinner = data.spinner;
            compare(visibleParts(), data.parts);
        }

        function test_retry_data() {
            return [{
                    "tag": "mouse"
                }, {
                    "tag": "space",
                    "key": Qt.Key_Space
                }, {
                    "tag": "enter",
                    "key": Qt.Key_Return
                }];
        }

        function test_retry(data) {
            view.status = "error";
            const retry = findChild(view, "retryButton");
            compare(retry.text, "Retry");
            compare(retry.Accessible.name, "Retry");
            if (data.key === undefined) {
                mouseClick(retry);
            } else {
                retry.forceActiveFocus(Qt.TabFocusReason);
                keyClick(data.key);
            }
            compare(retries.count, 1);
        }

        function test_retryText() {
            view.status = "error";
            const retry = findChild(view, "retryButton");
            Tokens.language = "np";
            compare(retry.text, KitText.retry);
            verify(retry.text !== "Retry" && retry.text.length > 0, "Nepali has its own word");
            view.retryText = "Try once more";
            compare(retry.text, "Try once more");
            view.retryText = Qt.binding(() => KitText.retry);
        }

        function test_countdown_data() {
            return [{
                    "tag": "over",
                    "ms": 0,
                    "text": "00:00"
                }, {
                    "tag": "negative",
                    "ms": -4000,
                    "text": "00:00"
                }, {
                    "tag": "partial second rounds up",
                    "ms": 1,
                    "text": "00:01"
                }, {
                    "tag": "one second",
                    "ms": 1000,
                    "text": "00:01"
                }, {
                    "tag": "just under a minute",
                    "ms": 59001,
                    "text": "01:00"
                }, {
                    "tag": "minutes",
                    "ms": 754000,
                    "text": "12:34"
                }, {
                    "tag": "just under an hour",
                    "ms": 3599000,
                    "text": "59:59"
                }, {
                    "tag": "an hour",
                    "ms": 3600000,
                    "text": "1:00:00"
                }, {
                    "tag": "hours",
                    "ms": 5423000,
                    "text": "1:30:23"
                }, {
                    "tag": "many hours",
                    "ms": 36000000,
                    "text": "10:00:00"
                }, {
                    "tag": "nepali digits",
                    "ms": 754000,
                    "text": "१२:३४",
                    "language": "np"
                },];
        }

        function test_countdown(data) {
            Tokens.language = data.language || "en";
            countdown.remainingMs = data.ms;
            compare(countdown.text, data.text);
            compare(findChild(countdown, "countdownLabel").text, data.text);
        }

        function test_countdownUrgent() {
            countdown.remainingMs = 61000;
            verify(!countdown.urgent);
            compare(findChild(countdown, "countdownLabel").color, Tokens.textPrimary);
            countdown.remainingMs = 59000;
            verify(countdown.urgent);
            compare(findChild(countdown, "countdownLabel").color, Tokens.danger);
        }
    }
}
