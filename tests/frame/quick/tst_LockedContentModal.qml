import QtQuick
import QtTest
import Korvana.Courses
import Korvana.Frame

// "Access required": Unlock Now leads to the course's checkout once the dialog has gone; Cancel and
// Escape only close it.
Item {
    id: root

    width: 800
    height: 600

    LockedContentModal {
        id: modal

        courseId: "c-42"
    }

    TestCase {
        name: "LockedContentModal"
        when: windowShown

        function init() {
            Router.reset("/courses");
        }

        function open() {
            modal.open();
            tryCompare(modal, "opened", true);
        }

        function button(name) {
            const found = findChild(modal.footer, name);
            verify(found, name);
            return found;
        }

        function test_unlockNowOpensTheCheckoutAfterClosing() {
            open();
            compare(modal.title, "Access required");
            mouseClick(button("unlockNowButton"));
            tryCompare(modal, "visible", false);
            // Not at once: the dialog goes first.
            compare(Router.currentPath, "/courses");
            tryCompare(Router, "currentPath", "/courses/c-42/checkout", 2000);
        }

        function test_cancelAndEscapeOnlyClose_data() {
            return [{
                    "tag": "Cancel"
                }, {
                    "tag": "Escape"
                }];
        }

        function test_cancelAndEscapeOnlyClose(data) {
            open();
            if (data.tag === "Cancel")
                mouseClick(button("lockedCancelButton"));
            else
                keyClick(Qt.Key_Escape);
            tryCompare(modal, "visible", false);
            wait(400);
            compare(Router.currentPath, "/courses");
        }
    }
}
