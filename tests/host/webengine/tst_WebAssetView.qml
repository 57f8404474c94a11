import QtQuick
import QtTest
import QtWebEngine
import Korvana.Host

// A QML web view on the default profile reaches the embedded web assets once WebContent.ensure() has
// run, as every web view of the program does before it exists.
TestCase {
    name: "WebAssetView"
    when: windowShown
    width: 800
    height: 600

    Loader {
        id: frame

        anchors.fill: parent
        active: false

        sourceComponent: WebEngineView {
        }
    }

    function test_default_profile_serves_embedded_assets() {
        verify(WebContent.ensure());
        verify(WebContent.ensure(), "a second call keeps the installed content");
        frame.active = true;
        const view = frame.item;
        view.url = "korvana-app://localhost/hosttest-probe";
        tryVerify(() => !view.loading && view.title === "probe", 30000);
        let policy = null;
        view.runJavaScript("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content", result => policy = result);
        tryVerify(() => policy !== null, 10000);
        verify(policy.startsWith("default-src 'self' korvana-app: file:"));
    }
}
