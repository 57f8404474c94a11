import QtQuick
import QtTest
import Korvana.Frame

// The root content of the main window: the loading placeholder while the gates decide, then, with no
// stored session, the login screen; the main area's chrome is absent there.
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

        function test_no_session_lands_on_the_login_screen() {
            tryVerify(() => findChild(main, "loginScreen") !== null, 20000);
            const login = findChild(main, "loginScreen");
            compare(login.width, window.width);
            compare(findChild(main, "googleSignInButton").text, "Log in with Google");
            compare(findChild(main, "sidebar"), null);
            compare(Router.currentPath, "/login");
        }
    }
}
