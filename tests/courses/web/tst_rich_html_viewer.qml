import QtQuick
import QtTest
import Korvana.Courses

// The note page frame: created only when shown, typesets with the embedded KaTeX, rebuilds on
// theme, font scale and header height changes, and its watermark takes no input.
Item {
    id: root

    width: 800
    height: 600

    Component {
        id: viewerComponent

        RichHtmlViewer {
            anchors.fill: parent
            html: "<p>Area <span class=\"math-inline\" data-math=\"\\pi r^2\"></span></p>"
            theme: "sepia"
            fontScale: 1.2
            email: "reader@example.com"
        }
    }

    TestCase {
        name: "RichHtmlViewer"
        when: windowShown

        function findFrame(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i];
                if (c.documentHtml !== undefined && c.pageLoaded !== undefined && c.loadHtml !== undefined)
                    return c;
                const inner = findFrame(c);
                if (inner)
                    return inner;
            }
            return null;
        }

        function findWatermark(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i];
                if (c.email !== undefined && c.phone !== undefined && c.logo !== undefined)
                    return c;
            }
            return null;
        }

        function test_lazyAndReloads() {
            const v = createTemporaryObject(viewerComponent, root, {
                    "visible": false
                });
            wait(200);
            compare(findFrame(v), null, "no web view while hidden");
            v.visible = true;
            tryVerify(() => v.pageLoaded, 30000);
            const frame = findFrame(v);
            verify(frame !== null);
            verify(frame.documentHtml.indexOf("--color-paper: #F9F5EB;") > 0);
            verify(frame.documentHtml.indexOf("$\\pi r^2$") > 0);

            // KaTeX from the embedded assets typesets the page.
            let katexNodes = -1;
            tryVerify(() => {
                    frame.runJavaScript("document.querySelectorAll('.katex').length", n => katexNodes = n);
                    return katexNodes > 0;
                }, 20000);
            const changes = [["theme", "midnight", "--color-paper: #0F172A;"], ["fontScale", 1.74, "--font-scale: 1.74;"], ["headerHeight", 72, "--header-height: 72px;"]];
            for (const [property, value, marker] of changes) {
                v[property] = value;
                verify(frame.documentHtml.indexOf(marker) > 0, property);
                verify(!v.pageLoaded, property + " rebuilds the page");
                tryVerify(() => v.pageLoaded, 30000);
                let scale = "";
                tryVerify(() => {
                        frame.runJavaScript("getComputedStyle(document.documentElement).getPropertyValue('--font-scale').trim()", s => scale = s);
                        return Number(scale) === v.fontScale;
                    }, 10000);
            }
        }

        function test_watermarkTakesNoInput() {
            const v = createTemporaryObject(viewerComponent, root);
            const mark = findWatermark(v);
            verify(mark !== null);
            compare(mark.enabled, false);
            compare(mark.email, "reader@example.com");
        }
    }
}
