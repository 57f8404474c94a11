import QtQuick
import QtTest
import Korvana.Frame

// The root content of the main window shows the loading view until the frame takes over.
Item {
    id: window

    width: 1200
    height: 800

    Main {
        id: main

        anchors.fill: parent
    }

    TestCase {
        name: "Main"
        when: windowShown

        function test_loading_view_fills_the_window() {
            const view = findChild(main, "loadingView");
            verify(view);
            verify(view.visible);
            compare(view.width, window.width);
            compare(view.height, window.height);
            compare(findChild(main, "loadingTitle").text, Qt.application.name);
        }

        function test_spinner_turns() {
            const spinner = findChild(main, "loadingSpinner");
            verify(spinner);
            const start = spinner.rotation;
            tryVerify(() => spinner.rotation !== start, 3000);
        }
    }
}
