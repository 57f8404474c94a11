import QtQuick
import QtTest
import QtWebEngine

// A QML web view on the default profile reaches the embedded web assets and runs the link-click script.
TestCase {
    name: "WebAssetView"
    when: windowShown
    width: 800
    height: 600

    WebEngineView {
        id: view

        anchors.fill: parent
    }

    function test_default_profile_serves_embedded_assets() {
        view.url = "korvana-app://localhost/hosttest-probe";
        tryVerify(() => !view.loading && view.title === "probe", 30000);
        let policy = null;
        view.runJavaScript("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content", result => policy = result);
        tryVerify(() => policy !== null, 10000);
        verify(policy.startsWith("default-src 'self' korvana-app: file:"));
    }
}
