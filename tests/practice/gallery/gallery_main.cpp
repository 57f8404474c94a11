// Developer gallery of the renderers. With --screenshots <dir> it shows every page, waits until
// the maths and the note page are drawn, saves one PNG per page and exits.
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "AppServices.h"
#include "MathEngine.h"
#include "korvana/qmlplugins.h"

#include <QTemporaryDir>

namespace {

// Runs the event loop in 20 ms slices until ms have passed, so rendering and loading keep going
// while the gallery waits.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits until no formula is waiting for the engine and no MathSvgImage is still empty.
bool waitForMaths(QQuickWindow *window, int timeoutMs)
{
    // Checks every 100 ms or so. First the engine must be ready with nothing pending, then no
    // visible MathSvgImage with a formula may be neither ready nor failed. A failed formula counts
    // as settled, so it does not hold up the page. Returns false when the time runs out.
    auto &engine = korvana::practice::MathEngine::instance();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        settle(100);
        if (!engine.isReady() || engine.pendingCount() > 0)
            continue;
        bool waiting = false;
        for (QQuickItem *item : window->contentItem()->findChildren<QQuickItem *>()) {
            // Items are matched by their exact meta-object class name.
            if (qstrcmp(item->metaObject()->className(), "MathSvgImage") != 0 || !item->isVisible())
                continue;
            if (!item->property("tex").toString().isEmpty() && !item->property("ready").toBool()
                && !item->property("failed").toBool())
                waiting = true;
        }
        if (!waiting)
            return true;
    }
    return false;
}

// A page that drew something shows many shades; a blank or failed one shows a few.
bool looksDrawn(const QImage &image)
{
    // Samples every seventh pixel in both directions; a 1280×800 grab gives 183 × 115 = 21045
    // samples, and more than 24 distinct grey levels count as drawn.
    QSet<int> shades;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            shades.insert(qGray(image.pixel(x, y)));
    return shades.size() > 24;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt WebEngine Quick must be initialised before the QGuiApplication is created.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shots(
        QStringLiteral("screenshots"), QStringLiteral("Save every page to <dir> and exit."), QStringLiteral("dir"));
    parser.addOption(shots);
    parser.process(app);

    // The program's objects, in a throwaway data folder.
    QTemporaryDir data;
    korvana::app::AppServices::Options options;
    options.dataFolder = data.path();
    options.checkForUpdates = false;
    korvana::app::AppServices services(options);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/gallery/RendererGallery.qml")));
    // Exit code 2 means the gallery QML failed to load, as opposed to 1 for pages that were not
    // drawn.
    if (engine.rootObjects().isEmpty())
        return 2;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    korvana::practice::MathEngine::instance().startAfterFirstFrame(window);
    // Without --screenshots the gallery stays open for interactive use.
    if (!parser.isSet(shots))
        return app.exec();

    const QString dir = parser.value(shots);
    QDir().mkpath(dir);
    const int pages = window->property("pageCount").toInt();
    const QStringList palettes = window->property("paletteNames").toStringList();
    int failures = 0;
    // Page 0 shows questions and page 1 formulas; pages from 2 on show the note page, one per
    // palette, so page 2 uses palettes[0].
    for (int page = 0; page < pages; ++page) {
        window->setProperty("page", page);
        bool ok = waitForMaths(window, 30000);
        if (page >= 2) {
            QElapsedTimer t;
            t.start();
            while (!window->property("noteLoaded").toBool() && t.elapsed() < 30000)
                settle(100);
            // For note pages, success depends only on noteLoaded, read after up to 30 s of
            // waiting.
            ok = window->property("noteLoaded").toBool();
            settle(1500); // KaTeX typesets after load, fonts arrive
        } else {
            settle(300);
        }
        const QString name = page == 0 ? QStringLiteral("questions")
            : page == 1                ? QStringLiteral("formulas")
                                       : QStringLiteral("note-") + palettes.value(page - 2);
        const QImage image = window->grabWindow();
        // Because of short-circuiting, the PNG is written only when the page loaded, the grab
        // worked and the image looks drawn; any failure counts once.
        if (!ok || image.isNull() || !looksDrawn(image) || !image.save(dir + u'/' + name + QStringLiteral(".png"))) {
            qWarning("page %s was not drawn in time", qPrintable(name));
            ++failures;
        }
        if (page == 0) {
            // The lower half of the question page too.
            if (auto *flick = window->findChild<QObject *>(QStringLiteral("questionsFlick"))) {
                // Scrolls the question list 700 pixels down for a second capture, which is saved
                // without the drawn check, then scrolls back.
                flick->setProperty("contentY", 700);
                settle(500);
                window->grabWindow().save(dir + QStringLiteral("/questions-lower.png"));
                flick->setProperty("contentY", 0);
            }
        }
    }
    // Exit code 0 only when every page was drawn and saved.
    return failures == 0 ? 0 : 1;
}
