// The embedded-asset server: fallback order, the content security policy on HTML answers, and the
// link-click rule, in real web pages (offscreen).
#include <QtTest>

#include "AppConfig.h"
#include "ExternalLinks.h"
#include "UrlRecorder.h"
#include "WebContent.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace korvana::host;

namespace {

// Resource root that the test pages are compiled under; hooks(testRoot) serves assets from it.
const QString testRoot = QStringLiteral(":/hosttest/web");

// Records navigations the page asks for and keeps it where it is.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Target URLs of main-frame link clicks, in order; other kinds of navigation are not recorded.
    QList<QUrl> navigations;

protected:
    // Navigations within the asset scheme are allowed so that pages load. Every other navigation
    // is refused, so a test can see what a click asked for while the page URL stays unchanged.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme() == QLatin1String(webAssetScheme))
            return true;
        if (isMainFrame && type == NavigationTypeLinkClicked)
            navigations << url;
        return false;
    }
};

// runJavaScript answers asynchronously. qWaitFor spins the event loop until the callback sets
// done, for up to ten seconds. On timeout the text <timeout> is returned, which fails any
// comparison the caller makes.
QVariant evaluate(QWebEnginePage &page, const QString &script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<timeout>");
    return result;
}

// What the program hands the module: the configured policy and the host's external opening.
WebHooks hooks(const QString &root)
{
    // Both policies are taken from AppConfig::current, so the assertions compare against the same
    // strings the server injects.
    WebHooks h;
    h.assetRoot = root;
    h.contentSecurityPolicy = AppConfig::current().contentSecurityPolicy;
    // Opening goes through the ExternalLinks instance created in main. With the handlers set in
    // initTestCase, the URLs end up in m_opened.
    h.openExternally
        = [](const QUrl &url) { ExternalLinks::instance()->openExternalLink(url.toString(QUrl::FullyEncoded)); };
    h.generatedPagePolicy = AppConfig::current().generatedPagePolicy;
    // Only the key note-1 has content. Any other key yields nullopt, which generatedPages expects
    // to resolve as not found.
    h.generatedPage = [](const QString &key) -> std::optional<QByteArray> {
        if (key != QLatin1String("note-1"))
            return std::nullopt;
        return QByteArray("<!DOCTYPE html><html><head><title>note</title></head><body>"
                          "<a id=\"note-https\" href=\"https://example.com/n\">web</a>"
                          "<a id=\"note-blank\" href=\"https://example.com/b\" target=\"_blank\">blank</a>"
                          "<a id=\"note-mail\" href=\"mailto:help@korvana.com\" target=\"_blank\">mail</a>"
                          "<script>window.inlineRan = true;</script></body></html>");
    };
    return h;
}

// The spy is attached before load so a quick loadFinished is not missed. The result is true only
// if the signal fires within 30 seconds with its ok flag set.
bool load(QWebEnginePage &page, const QUrl &url)
{
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    return loaded.wait(30000) && loaded.first().first().toBool();
}

} // namespace

class TestWebContent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // These four schemes are routed to m_opened instead of the system, for every test in this
        // class.
        for (const char *scheme : { "http", "https", "mailto", "tel" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
        m_profile = new QWebEngineProfile(this); // off the record: nothing written to disk
        // The server belongs to this profile. A second call for the same profile must return the
        // same object rather than install a new one.
        m_server = installWebContent(m_profile, hooks(testRoot));
        QVERIFY(m_server);
        QCOMPARE(installWebContent(m_profile, hooks(testRoot)), m_server);
    }

    // Cleared before every test function, so each one counts only its own openings.
    void init() { m_opened.urls.clear(); }

    // The rows show which asset answers each path: an exact file, a name without suffix as
    // name.html, a folder with or without a slash as its index.html, and screen addresses as
    // index.html. A path climbing above the root with .. also gets index.html.
    void fallbackOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("asset");
        QTest::newRow("screen address") << "/exam/42"
                                        << "index.html";
        QTest::newRow("root") << "/"
                              << "index.html";
        QTest::newRow("page without suffix") << "/about"
                                             << "about.html";
        QTest::newRow("exact file") << "/about.html"
                                    << "about.html";
        QTest::newRow("folder") << "/guide"
                                << "guide/index.html";
        QTest::newRow("folder with slash") << "/guide/"
                                           << "guide/index.html";
        QTest::newRow("script") << "/app.js"
                                << "app.js";
        QTest::newRow("escape attempt") << "/../../etc/passwd"
                                        << "index.html";
    }

    void fallbackOrder()
    {
        QFETCH(QString, path);
        QFETCH(QString, asset);
        // resolve is called on the server directly, without loading a page.
        const AssetAnswer answer = m_server->resolve(path);
        QVERIFY(answer.found);
        QCOMPARE(answer.asset, asset);
    }

    // The meta tag holds the HTML-escaped policy, placed right after <head> (with or without a
    // newline) and before the first script tag, so it governs every script in the page.
    void policyOnHtmlAnswersOnly()
    {
        const QString csp = AppConfig::current().contentSecurityPolicy;
        const QByteArray meta
            = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + csp.toHtmlEscaped().toUtf8() + "\">";
        const AssetAnswer html = m_server->resolve(QStringLiteral("/exam/42"));
        QCOMPARE(html.mimeType, QByteArray("text/html; charset=utf-8"));
        QVERIFY(html.body.contains("<head>\n" + meta) || html.body.contains("<head>" + meta));
        QVERIFY(html.body.indexOf(meta) < html.body.indexOf("<script"));
        const AssetAnswer script = m_server->resolve(QStringLiteral("/app.js"));
        // Non-HTML answers are not altered: no policy text is injected into scripts.
        QVERIFY(script.mimeType.startsWith("text/javascript") || script.mimeType.startsWith("application/javascript"));
        QVERIFY(!script.body.contains("Content-Security-Policy"));
    }

    // Rows: an existing head tag in any case and with attributes gets the tag right after its
    // opening tag. A page with no head gets a new head in front of body. A fragment gets the tag
    // at the front. UTF-8 text ahead of head does not shift the insertion point.
    void policyPlacement_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("head") << QByteArray("<html><HEAD lang=x><title>t</title></HEAD></html>")
                              << QByteArray("<html><HEAD lang=x><meta P><title>t</title></HEAD></html>");
        QTest::newRow("no head") << QByteArray("<html><body>x</body></html>")
                                 << QByteArray("<html><head><meta P></head><body>x</body></html>");
        QTest::newRow("fragment") << QByteArray("<p>x</p>") << QByteArray("<meta P><p>x</p>");
        QTest::newRow("multibyte before head")
            << QByteArray("<!-- नेपाली --><head></head>") << QByteArray("<!-- नेपाली --><head><meta P></head>");
    }

    void policyPlacement()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, expected);
        // withPolicy is static, so no server is needed. The quotes in the policy may come out
        // escaped as &#x27; or not, so both forms are reduced to <meta P> before comparing.
        QByteArray out = AssetServer::withPolicy(html, QStringLiteral("a 'b'"));
        out.replace("<meta http-equiv=\"Content-Security-Policy\" content=\"a &#x27;b&#x27;\">", "<meta P>");
        out.replace("<meta http-equiv=\"Content-Security-Policy\" content=\"a 'b'\">", "<meta P>");
        QCOMPARE(out, expected);
    }

    // With an asset root that does not exist, resolve finds nothing even for a screen address, and
    // loading through the scheme reports failure rather than showing an empty page.
    void nothingMatches()
    {
        AssetServer empty(QStringLiteral(":/no/such/root"), QStringLiteral("default-src 'self'"));
        QVERIFY(!empty.resolve(QStringLiteral("/exam/42")).found);

        // A separate profile keeps this empty server apart from the one installed on m_profile.
        QWebEngineProfile profile;
        installWebContent(&profile, hooks(QStringLiteral(":/no/such/root")));
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(webAssetUrl(QStringLiteral("exam/42")));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), false);
    }

    void pagesLoadThroughTheScheme_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("which");
        QTest::newRow("screen address") << "exam/42"
                                        << "index.html";
        QTest::newRow("about") << "about"
                               << "about.html";
        QTest::newRow("folder") << "guide"
                                << "guide/index.html";
    }

    // Each test page names itself in the element with id which, so its text shows which asset the
    // scheme served.
    void pagesLoadThroughTheScheme()
    {
        QFETCH(QString, path);
        QFETCH(QString, which);
        QWebEnginePage page(m_profile);
        QVERIFY(load(page, webAssetUrl(path)));
        QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('which').textContent")).toString(), which);
    }

    void policyIsEnforcedInThePage()
    {
        QWebEnginePage page(m_profile);
        QVERIFY(load(page, webAssetUrl(QStringLiteral("exam/42"))));
        // The page's own script file runs; its inline script is refused by the policy.
        QCOMPARE(evaluate(page, QStringLiteral("window.appScriptRan === true")).toBool(), true);
        // The title and the meta content show that the HTML served was index.html, carrying the
        // policy from AppConfig.
        QCOMPARE(page.title(), QStringLiteral("index"));
        const QString policy = evaluate(
            page, QStringLiteral("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content"))
                                   .toString();
        QCOMPARE(policy, AppConfig::current().contentSecurityPolicy);
    }

    // With target _blank, or a click on a child of such a link, http, https, mailto and tel URLs
    // are handed to the external opener. With no target or _self, the page only asks for a
    // main-frame navigation, which RecordingPage records and refuses.
    void linkClickRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("opened"); // opened outside, or empty
        QTest::addColumn<QString>("navigated"); // navigation the page itself asked for, or empty
        QTest::newRow("https, _blank") << "blank-https"
                                       << "https://example.com/blank"
                                       << "";
        QTest::newRow("http, _blank") << "blank-http"
                                      << "http://example.com/plain"
                                      << "";
        QTest::newRow("mailto, _blank") << "blank-mail"
                                        << "mailto:help@korvana.com"
                                        << "";
        QTest::newRow("tel, _blank") << "blank-tel"
                                     << "tel:+9779800000000"
                                     << "";
        QTest::newRow("click on a child") << "inner-span"
                                          << "https://example.com/inner"
                                          << "";
        QTest::newRow("https, no target") << "same-https"
                                          << ""
                                          << "https://example.com/same";
        QTest::newRow("https, _self") << "self-https"
                                      << ""
                                      << "https://example.com/self";
    }

    void linkClickRule()
    {
        QFETCH(QString, id);
        QFETCH(QString, opened);
        QFETCH(QString, navigated);

        // RecordingPage keeps the page on links.html while recording what each click asked for.
        RecordingPage page(m_profile);
        QVERIFY(load(page, webAssetUrl(QStringLiteral("links.html"))));
        const QUrl before = page.url();
        // click() from script stands in for a user click. The trailing true gives runJavaScript a
        // result to wait for.
        QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('%1').click(); true").arg(id)).toBool(), true);

        if (!opened.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), 1, 10000);
            QCOMPARE(m_opened.urls.first(), QUrl(opened));
            QVERIFY(page.navigations.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(page.navigations.size(), 1, 10000);
            QCOMPARE(page.navigations.first(), QUrl(navigated));
            // This wait gives a late external opening time to appear before the test checks that
            // none happened.
            QTest::qWait(300);
            QVERIFY(m_opened.urls.isEmpty());
        }
        QCOMPARE(page.url(), before); // the page stays where it is
        QCOMPARE(page.title(), QStringLiteral("links"));
    }

    // A generated page is served with its own policy and never falls back to index.html.
    void generatedPages()
    {
        // Generated pages live under /.korvana/page/<key>.html, and the key is passed to the
        // generatedPage hook; note-1 maps to that hook's HTML.
        const AssetAnswer page = m_server->resolve(QStringLiteral("/.korvana/page/note-1.html"));
        QVERIFY(page.found);
        QCOMPARE(page.mimeType, QByteArray("text/html; charset=utf-8"));
        const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\""
            + AppConfig::current().generatedPagePolicy.toHtmlEscaped().toUtf8() + "\">";
        // The meta tag carries generatedPagePolicy, not the main policy.
        QVERIFY(page.body.contains("<head>" + meta));
        // An unknown key is not found; there is no fallback to index.html.
        QVERIFY(!m_server->resolve(QStringLiteral("/.korvana/page/expired.html")).found);

        // In the page: its own inline script runs, the backend is out of reach, and a click a script
        // makes on any link opens nothing and leaves the page where it is.
        RecordingPage view(m_profile);
        QVERIFY(load(view, webAssetUrl(QStringLiteral(".korvana/page/note-1.html"))));
        QCOMPARE(evaluate(view, QStringLiteral("window.inlineRan === true")).toBool(), true);
        // Its own assets are reachable; the backend is refused by the policy (not merely unreachable).
        evaluate(view,
            QStringLiteral(
                "window.violation = ''; document.addEventListener('securitypolicyviolation', function (e) {"
                " window.violation = e.violatedDirective; }); var x = new XMLHttpRequest();"
                " x.open('GET', '/app.js', false); x.send(); window.own = x.responseText.indexOf('appScriptRan')"
                " >= 0 ? 'reached' : 'refused'; fetch('%1/rest/v1/note'); true")
                .arg(AppConfig::current().backendUrl.toString()));
        // The synchronous request for /app.js succeeds, so own becomes reached, while the fetch to
        // the backend raises a violation of connect-src.
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("window.own")).toString(), QStringLiteral("reached"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("window.violation")).toString(), QStringLiteral("connect-src"), 10000);
        // Clicks on the note's links, with and without _blank and for mailto, must all do nothing.
        for (const char *id : { "note-https", "note-blank", "note-mail" })
            evaluate(view, QStringLiteral("document.getElementById('%1').click(); true").arg(QLatin1String(id)));
        QTest::qWait(500);
        QVERIFY(m_opened.urls.isEmpty());
        QVERIFY(view.navigations.isEmpty());
        QCOMPARE(view.title(), QStringLiteral("note"));
    }

    void openEndpointNeedsTheScriptsToken()
    {
        // A page script cannot use the host's opening endpoint without the link script's token.
        QWebEnginePage page(m_profile);
        QVERIFY(load(page, webAssetUrl(QStringLiteral("about"))));
        const QString status = evaluate(page,
            QStringLiteral("(function () {"
                           "  var x = new XMLHttpRequest();"
                           "  x.open('POST', '/.korvana/open?token=guess&url=' + "
                           "         encodeURIComponent('https://example.com/x'), false);"
                           "  try { x.send(); } catch (e) { return 'refused'; }"
                           "  return 'status ' + x.status;"
                           "})()"))
                                   .toString();
        // A synchronous request that is blocked may either throw or end with status 0; both show
        // that it was not served.
        QVERIFY2(status == QLatin1String("refused") || status == QLatin1String("status 0"), qPrintable(status));
        QTest::qWait(300);
        // Nothing may reach the external handlers, whatever the request's outcome.
        QVERIFY(m_opened.urls.isEmpty());
    }

private:
    // Receives every URL handed to the four scheme handlers registered in initTestCase.
    korvana::test::UrlRecorder m_opened;
    // Parented to the test object, which deletes it.
    QWebEngineProfile *m_profile = nullptr;
    AssetServer *m_server = nullptr;
};

// Custom main: registerWebSchemes runs before QtWebEngineQuick::initialize and before the
// application object exists, since custom URL schemes must be registered before the web engine
// starts. The ExternalLinks object must exist before the tests so that openExternally in hooks can
// reach it through instance().
int main(int argc, char **argv)
{
    registerWebSchemes();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    ExternalLinks links(QStringLiteral("9779800000000"));
    TestWebContent test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webcontent.moc"
