import QtQuick
import QtTest
import Korvana.Style
import Korvana.Components

// A shown toast is as tall as its text plus padding, so its background is drawn behind the text.
Item {
    id: root
    width: 800
    height: 600

    Toast {
        id: toast
        timeout: 60000
    }

    TestCase {
        name: "Toast"
        when: windowShown

        function test_toastHasHeight() {
            toast.show("Saved to your bookmarks", "success");
            tryCompare(toast, "opened", true);
            verify(toast.contentItem.implicitHeight > 0);
            compare(toast.height, toast.contentItem.implicitHeight + toast.topPadding + toast.bottomPadding);
            compare(toast.background.height, toast.height);
            toast.close();
        }
    }
}
