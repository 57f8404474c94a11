// The note viewer against the local service (signed out: the demo course's free notes), each figure a
// ratio to a baseline measured in the same run:
//   jump     a jump to a neighbour fetched ahead, from the press to the new note committed: requests
//            sent (goal 0) and time, against the same jump with that note dropped from the cache;
//   open     from the press (the address pushed) to the first frame after the page painted its text,
//            with the web engine cold (the run's first note) and warm (a second note), against a plain
//            web view loading a one-line page the same way; and whether the placeholder was in the
//            first frame after the press (goals: that frame; the text within 1.5 s cold, 300 ms warm);
//   memory   proportional set size of the client's process tree (the web engine's processes included)
//            with one note open, against the same window showing a screen without a web page.
// Each measurement that needs a fresh process (cold start, memory) runs in a child of this program.
//
//   bench_notes [--rounds N]      (run under xvfb-run)
#include "AppServices.h"
#include "AuthProvider.h"
#include "FrameRoot.h"
#include "HttpTransport.h"
#include "LocalService.h"
#include "NoteViewer.h"
#include "QueryClient.h"
#include "WebEngineLoader.h"
#include "korvana/qmlplugins.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvana;

namespace {

// For an even count the upper middle value is taken: {1, 2, 3, 4} gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every note shares course 1, module 1010 and lesson 1014; only id changes between calls.
QVariantMap noteParams(const QString &id)
{
    return { { "id", id }, { "courseId", "1" }, { "moduleId", "1010" }, { "lessonNodeId", "1014" },
        { "lessonEntityId", "102" }, { "lessonTitle", "The Interim Constitution" } };
}

// Until no request has been in flight for `quietMs`.
void settle(int quietMs = 300)
{
    // quiet restarts whenever a request is in flight, so the loop ends only after quietMs pass
    // with none, or after 15 s in all.
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer limit;
    limit.start();
    while (quiet.elapsed() < quietMs && limit.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (http().inFlight() > 0)
            quiet.restart();
    }
}

// Jumps 502 → 503 with 503 fetched ahead, and the same jump with 503 dropped from the cache.
QJsonObject runJump(int rounds)
{
    int requests = 0;
    // Every request sent in this process is counted. The jump's count is the difference taken
    // around the press.
    QObject::connect(&http(), &HttpTransport::requestSent, [&requests] { ++requests; });
    NoteViewer viewer;
    std::vector<double> ahead, baseline;
    int aheadRequests = 0, baselineRequests = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round times the fetched-ahead jump first, then the baseline with 503 removed.
        for (const bool fetchedAhead : { true, false }) {
            viewer.setParams(noteParams(QStringLiteral("502")));
            QElapsedTimer wait;
            wait.start();
            // Waits, up to 15 s, for note 502 to be ready before anything is timed.
            while (viewer.status() != QLatin1String("ready") && wait.elapsed() < 15000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Settling lets the fetch ahead of 503 finish, so the fetched-ahead jump starts with
            // 503 already cached.
            settle();
            // Removing 503's entry makes the baseline jump fetch the note again.
            if (!fetchedAhead)
                queryClient().removeQueries(QJsonArray { QStringLiteral("noteHtml"), QStringLiteral("503") });
            const int before = requests;
            QElapsedTimer t;
            t.start();
            viewer.goNext();
            // Each wait for events lasts at most 1 ms, so the time is taken close to the moment
            // the new note id is committed.
            while (viewer.noteId() != QLatin1String("503") && t.elapsed() < 15000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            (fetchedAhead ? ahead : baseline).push_back(ms);
            (fetchedAhead ? aheadRequests : baselineRequests) += requests - before;
            // Settling again makes the next round's reload of 502 start with no requests in
            // flight.
            settle();
        }
    }
    // Times are medians over the rounds; request figures are means per round.
    return { { "aheadMs", median(ahead) }, { "baselineMs", median(baseline) },
        { "aheadRequests", double(aheadRequests) / rounds },
        { "baselineRequests", double(baselineRequests) / rounds } };
}

// screenLoader shows the router's screen unless plain is set. plainLoader is active only when
// plain is set and plainHtml is not empty, so clearing plainHtml and setting it again builds a new
// web view. pageLoaded turns true once loading stops.
const char *kWindow = R"(
import QtQuick
import QtQuick.Controls
import QtWebEngine
import Korvana.Style
import Korvana.Frame
ApplicationWindow {
    id: win
    width: 1100; height: 760; visible: true
    color: Tokens.background
    property bool plain: false
    property string plainHtml
    Loader {
        objectName: "screenLoader"
        anchors.fill: parent
        active: !win.plain
        source: Router.source
    }
    Loader {
        objectName: "plainLoader"
        anchors.fill: parent
        active: win.plain && win.plainHtml !== ""
        sourceComponent: WebEngineView {
            property bool pageLoaded: false
            Component.onCompleted: loadHtml(win.plainHtml, "korvana-app://localhost/")
            onLoadingChanged: if (!loading) pageLoaded = true
        }
    }
}
)";

// Depth-first search for the first visible item with that object name. An invisible match is
// passed over, but its children are still searched.
QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *hit = findNamed(c, name))
            return hit;
    return nullptr;
}

// One opening: the press, the first frame after it, and the first frame after the page is loaded.
struct Opening {
    // -1 means the text has not yet been seen in a frame.
    double textMs = -1;
    bool placeholderFirstFrame = false;
};

Opening measureOpening(QQuickWindow *window, const std::function<void()> &press, bool plain)
{
    Opening o;
    bool firstFrame = true;
    bool loaded = false;
    QElapsedTimer t;
    // The handler captures locals by reference, which is why it is disconnected before the
    // function returns.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        QQuickItem *root = window->contentItem();
        if (firstFrame) {
            firstFrame = false;
            // Only the first frame after the press decides the placeholder. A plain page always
            // counts as having one; a note needs a visible notePlaceholder.
            o.placeholderFirstFrame = plain || findNamed(root, QStringLiteral("notePlaceholder")) != nullptr;
        }
        // The text time is the first frame swapped after the loaded page has been seen, not the
        // moment loading ends.
        if (loaded && o.textMs < 0)
            o.textMs = double(t.nsecsElapsed()) / 1e6;
    });
    t.start();
    press();
    // Gives up after 30 s, leaving textMs at -1.
    while (o.textMs < 0 && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!loaded) {
            QQuickItem *page = plain ? findNamed(window->contentItem(), QStringLiteral("plainLoader"))
                                     : findNamed(window->contentItem(), QStringLiteral("notePage"));
            if (page && plain) {
                // The loader's item is the WebEngineView, which carries the pageLoaded flag.
                QQuickItem *view = page->property("item").value<QQuickItem *>();
                loaded = view && view->property("pageLoaded").toBool();
            } else if (page) {
                loaded = page->property("pageLoaded").toBool();
            }
            // Asking for a frame makes a swap follow the load, even when nothing else on screen
            // changes.
            if (loaded)
                window->update();
        }
    }
    QObject::disconnect(connection);
    return o;
}

QJsonObject runOpen(bool plain)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.loadData(kWindow);
    // value(0) gives null when the window did not load, and the child then reports an error
    // object.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return { { "error", "no window" } };
    QTest::qWaitForWindowExposed(window);
    auto &router = frame::FrameRoot::current()->router();
    // Starts at the notes address and waits 500 ms, so the first timed press begins from a settled
    // screen.
    router.reset(QStringLiteral("/notes"));
    QTest::qWait(500);
    window->setProperty("plain", plain);
    QJsonObject out;
    // Both openings happen in one process, so 501 meets a cold web engine and 503 a warm one.
    for (const auto &[name, id] : { std::pair { "cold", "501" }, std::pair { "warm", "503" } }) {
        const QString address = QStringLiteral("/notes/%1?courseId=1&moduleId=1010").arg(QLatin1String(id));
        if (plain) {
            // Clearing the page unloads the previous web view, so the press that follows loads a
            // new one.
            window->setProperty("plainHtml", QString());
            QTest::qWait(300);
        }
        const Opening o = measureOpening(
            window,
            [&] {
                if (plain) {
                    // The plain press calls ensureWebContent before setting the page, and that
                    // call's time counts toward the opening.
                    korvana::host::ensureWebContent();
                    window->setProperty("plainHtml",
                        QStringLiteral("<!DOCTYPE html><html><body><p>Plain page %1</p></body></html>")
                            .arg(QLatin1String(id)));
                } else {
                    router.push(address);
                }
            },
            plain);
        // The keys written here are coldMs, coldPlaceholder, warmMs and warmPlaceholder, which
        // main reads.
        out.insert(QString::fromLatin1(name) + QStringLiteral("Ms"), o.textMs);
        out.insert(QString::fromLatin1(name) + QStringLiteral("Placeholder"), o.placeholderFirstFrame);
        if (!plain) {
            // Returns to the notes address between the two notes, so the warm opening is also a
            // fresh push.
            router.reset(QStringLiteral("/notes"));
            QTest::qWait(300);
        }
    }
    return out;
}

// Proportional set size of a process and its descendants, in KiB.
qint64 treePss(qint64 pid)
{
    qint64 total = 0;
    // smaps_rollup lines look like "Pss:   12345 kB", which gives 12345. The prefix match excludes
    // lines such as Pss_Anon. A file that cannot be read adds nothing.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    // Each thread lists its child processes in its children file. The recursion adds each child's
    // whole subtree, which includes the web engine's processes.
    const QStringList tasks
        = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                total += treePss(child.trimmed().toLongLong());
    }
    return total;
}

QJsonObject runMemory(bool note)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.loadData(kWindow);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return { { "error", "no window" } };
    QTest::qWaitForWindowExposed(window);
    auto &router = frame::FrameRoot::current()->router();
    // With a note, note 501 is opened directly; without one, the notes screen opens with no web
    // page.
    router.reset(note ? QStringLiteral("/notes/501?courseId=1&moduleId=1010&lessonNodeId=1013&lessonEntityId=101")
                      : QStringLiteral("/notes?lessonId=101"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QQuickItem *page = findNamed(window->contentItem(), QStringLiteral("notePage"));
        // Without a note the loop ends on its first pass. With a note it waits, up to 30 s, until
        // the page reports it has loaded.
        if (!note || (page && page->property("pageLoaded").toBool()))
            break;
    }
    QTest::qWait(3000); // let the processes settle
    // The application pid is the root of this child's process tree.
    return { { "pssKiB", double(treePss(QCoreApplication::applicationPid())) } };
}

// Runs this same program with the given arguments, forwarding its error output. Only the last line
// of standard output is parsed, so earlier prints are ignored. A timeout after 180 s gives an
// error object, and a line that does not parse gives an empty object whose values read as 0.
QJsonObject child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(180000))
        return { { "error", "timed out" } };
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
}

} // namespace

int main(int argc, char **argv)
{
    // Called before the application object is created.
    korvana::host::prepareWebEngine();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--rounds"));
    // at > 0 because index 0 is the program itself. A missing or non-numeric value reads as 0 and
    // is raised to 1; without --rounds the default is 9.
    const int rounds = at > 0 ? qMax(1, args.value(at + 1).toInt()) : 9;

    // A child is recognised by --child as the first argument, and the third argument names the
    // measurement.
    const QString mode = args.value(1);
    if (mode == QLatin1String("--child")) {
        app::AppServices::Options options;
        options.checkForUpdates = false;
        app::AppServices services(options);
        QElapsedTimer t;
        t.start();
        // Waits, up to 15 s, until authentication stops loading, so the measurements start signed
        // in or signed out as settled.
        while (AuthProvider::current() && AuthProvider::current()->isLoading() && t.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QString what = args.value(2);
        QJsonObject out;
        if (what == QLatin1String("jump"))
            out = runJump(rounds);
        else if (what == QLatin1String("open-note") || what == QLatin1String("open-plain"))
            out = runOpen(what == QLatin1String("open-plain"));
        else
            out = runMemory(what == QLatin1String("memory-note"));
        // One compact JSON line, the last line on standard output, which child() reads.
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        return 0;
    }

    // The parent only starts the service, sets the environment and runs children. The children
    // inherit these variables and so reach the local service.
    test::LocalService service;
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "the local service did not start: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir device;
    // Temporary data, config and cache directories give every child the same empty device and
    // leave nothing behind.
    qputenv("XDG_DATA_HOME", QFile::encodeName(device.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(device.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(device.path() + QStringLiteral("/cache")));
    qputenv("KORVANA_SECRET_STORE", "file");
    qputenv("KORVANA_BACKEND_URL", service.baseUrl().toUtf8());
    qputenv("KORVANA_BACKEND_ANON_KEY", service.anonKey().toUtf8());
    qputenv("KORVANA_WEBCONTENT_MODULE", KORVANA_WEBCONTENT_MODULE);
    const QString roundsText = QString::number(rounds);

    const QJsonObject jump = child({ "--child", "jump", "--rounds", roundsText });
    // The ratio divides by at least 0.001 ms, so a zero baseline still prints a number.
    std::printf("jump to a neighbour fetched ahead: %.2f ms, %.1f requests; not fetched ahead: %.2f ms, %.1f "
                "requests; ratio %.3f (goal: 0 requests)\n",
        jump.value("aheadMs").toDouble(), jump.value("aheadRequests").toDouble(), jump.value("baselineMs").toDouble(),
        jump.value("baselineRequests").toDouble(),
        jump.value("aheadMs").toDouble() / qMax(0.001, jump.value("baselineMs").toDouble()));

    std::vector<double> noteCold, noteWarm, plainCold, plainWarm;
    bool placeholder = true;
    // Openings run at most three times. Each round uses two fresh children, so every cold figure
    // comes from a new process.
    for (int i = 0; i < qMin(rounds, 3); ++i) {
        const QJsonObject n = child({ "--child", "open-note" });
        const QJsonObject p = child({ "--child", "open-plain" });
        noteCold.push_back(n.value("coldMs").toDouble());
        noteWarm.push_back(n.value("warmMs").toDouble());
        plainCold.push_back(p.value("coldMs").toDouble());
        plainWarm.push_back(p.value("warmMs").toDouble());
        // The placeholder reads yes only if every cold and warm note opening had it in its first
        // frame.
        placeholder = placeholder && n.value("coldPlaceholder").toBool() && n.value("warmPlaceholder").toBool();
    }
    // Each ratio divides by at least 1 ms, which guards against a failed plain child reporting 0.
    std::printf("open a note, press to painted text: cold %.0f ms (plain page %.0f ms, ratio %.2f; goal 1500 ms), "
                "warm %.0f ms (plain page %.0f ms, ratio %.2f; goal 300 ms); placeholder in the first frame: %s\n",
        median(noteCold), median(plainCold), median(noteCold) / qMax(1.0, median(plainCold)), median(noteWarm),
        median(plainWarm), median(noteWarm) / qMax(1.0, median(plainWarm)), placeholder ? "yes" : "no");

    const QJsonObject withNote = child({ "--child", "memory-note" });
    const QJsonObject without = child({ "--child", "memory-none" });
    // PSS is in KiB, so dividing by 1024 gives MiB.
    const double a = withNote.value("pssKiB").toDouble(), b = without.value("pssKiB").toDouble();
    std::printf("memory of the process tree with one note open: %.1f MiB, without a web page: %.1f MiB, ratio %.2f\n",
        a / 1024, b / 1024, a / qMax(1.0, b));
    return 0;
}
