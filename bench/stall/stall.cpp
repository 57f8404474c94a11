// How long the interface thread stops while the program works: the longest gap of an animated window
// during (a) a burst of 200 tracking events and (b) an update's final step (signature check and unpacking
// of a realistic package), each against the same window idle for the same time in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/bin/korvana_bench_stall [package MiB, default 48] [rounds, default 5]
//   xvfb-run -a -s '-screen 0 1280x800x24' build/bin/korvana_bench_stall
//
// A 1 ms precise timer on the interface thread measures how long the event loop could not run (the gap
// between two of its ticks); the window's frameSwapped gaps show the same from the frames' side. Goal:
// no gap over 16 ms, one frame at 60 Hz.
#include "FrameServices.h"
#include "HostUpdater.h"
#include "LocalStore.h"
#include "Minisign.h"
#include "TrackingStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace korvana;

namespace {

// Heartbeat and frame gaps on the interface thread while started.
class StallMeter : public QObject {
public:
    explicit StallMeter(QQuickWindow *window)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] { beat(m_lastTick, m_tickGaps); });
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_running)
                beat(m_lastFrame, m_frameGaps);
        });
        m_clock.start();
    }

    struct Figures {
        double wallMs = 0;
        double maxTickGapMs = 0;
        int ticksOver16 = 0;
        double maxFrameGapMs = 0;
        int frames = 0;
    };

    void start()
    {
        m_tickGaps.clear();
        m_frameGaps.clear();
        m_lastTick = m_lastFrame = m_started = m_clock.nsecsElapsed();
        m_running = true;
        m_tick.start();
    }

    Figures stop()
    {
        // The gap still open when the phase ends counts too.
        beat(m_lastTick, m_tickGaps);
        m_tick.stop();
        m_running = false;
        Figures f;
        f.wallMs = double(m_clock.nsecsElapsed() - m_started) / 1e6;
        for (qint64 g : std::as_const(m_tickGaps)) {
            f.maxTickGapMs = std::max(f.maxTickGapMs, double(g) / 1e6);
            if (g > 16'000'000)
                ++f.ticksOver16;
        }
        for (qint64 g : std::as_const(m_frameGaps))
            f.maxFrameGapMs = std::max(f.maxFrameGapMs, double(g) / 1e6);
        f.frames = int(m_frameGaps.size());
        return f;
    }

private:
    void beat(qint64 &last, QList<qint64> &gaps)
    {
        const qint64 now = m_clock.nsecsElapsed();
        gaps.append(now - last);
        last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    bool m_running = false;
    qint64 m_started = 0;
    qint64 m_lastTick = 0;
    qint64 m_lastFrame = 0;
    QList<qint64> m_tickGaps;
    QList<qint64> m_frameGaps;
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(300'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void writeBytes(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

struct Phase {
    QString name;
    StallMeter::Figures work;
    StallMeter::Figures idle;
};

// (a) 200 events, each queued in its own turn of the event loop as fast as the loop allows, then a quiet
// tail in which any work left behind (writes, flushes) would still show.
Phase trackingBurst(StallMeter &meter, const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("store.sqlite"));
    Phase p { QStringLiteral("tracking burst (200 events)"), {}, {} };
    {
        LocalStore local(path);
        frame::LocalStoreKeyValue kv(&local);
        home::TrackingStore tracking(kv);
        tracking.setActiveUser(QStringLiteral("bench-user"));

        meter.start();
        QEventLoop loop;
        int queued = 0;
        std::function<void()> next = [&] {
            tracking.enqueue(home::TrackingEvent::screenView(QStringLiteral("6b1f4f4e-6a43-4c43-9a39-2f1d0c1e8a10"),
                QString::fromLatin1(home::ScreenEntityTypes::COURSE), QString::number(1000 + queued),
                1'767'225'600'000 + queued * 1000, 4200));
            if (++queued < 200)
                QTimer::singleShot(0, next);
            else
                loop.quit();
        };
        QTimer::singleShot(0, next);
        loop.exec();
        spin(250);
        p.work = meter.stop();
    }
    // Everything queued is on disk once the store is closed.
    LocalStore reopened(path);
    frame::LocalStoreKeyValue kv(&reopened);
    home::TrackingStore reread(kv);
    if (reread.pendingCount() != 200)
        std::fprintf(stderr, "tracking burst: %d events persisted, expected 200\n", reread.pendingCount());
    return p;
}

struct Package {
    QString archive;
    QByteArray signature;
    QString publicKey;
    qint64 bytes = 0;
};

// A program tree like a release: the executable, a large incompressible library, compressible data.
std::optional<Package> makePackage(const QString &dir, int mebibytes)
{
    const QString payload = QDir(dir).filePath(QStringLiteral("payload"));
    writeBytes(payload + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.3.1\n", true);
    writeBytes(payload + QStringLiteral("/VERSION"), "2.3.1");
    QByteArray random(qsizetype(mebibytes) * 1024 * 1024 * 3 / 4, Qt::Uninitialized);
    QRandomGenerator gen(11);
    gen.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    writeBytes(payload + QStringLiteral("/lib/libkorvana.so"), random);
    QByteArray text;
    for (int i = 0; text.size() < qsizetype(mebibytes) * 1024 * 1024 / 4; ++i)
        text += "msgid \"screen " + QByteArray::number(i) + "\"\nmsgstr \"" + QByteArray::number(i * 7919) + "\"\n";
    for (int i = 0; i < 8; ++i)
        writeBytes(payload + QStringLiteral("/share/translations/part%1.po").arg(i),
            text.mid(i * text.size() / 8, text.size() / 8));

    Package p;
    p.archive = QDir(dir).filePath(QStringLiteral("korvana.tar.gz"));
    const QString pub = QDir(dir).filePath(QStringLiteral("bench.pub"));
    const QString key = QDir(dir).filePath(QStringLiteral("bench.key"));
    const QString sig = p.archive + QStringLiteral(".minisig");
    if (!runTool(QStringLiteral("tar"),
            { QStringLiteral("-czf"), p.archive, QStringLiteral("-C"), payload, QStringLiteral(".") })
        || !runTool(QStringLiteral("minisign"),
            { QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"), pub,
                QStringLiteral("-s"), key })
        || !runTool(QStringLiteral("minisign"),
            { QStringLiteral("-S"), QStringLiteral("-s"), key, QStringLiteral("-m"), p.archive, QStringLiteral("-x"),
                sig, QStringLiteral("-t"), QStringLiteral("timestamp:1767225600") }))
        return std::nullopt;
    QFile s(sig);
    s.open(QIODevice::ReadOnly);
    p.signature = s.readAll();
    QFile k(pub);
    k.open(QIODevice::ReadOnly);
    p.publicKey = QString::fromLatin1(k.readAll().toBase64());
    p.bytes = QFileInfo(p.archive).size();
    return p;
}

// (b) From a finished download to the hand-over: the signature check, unpacking, swapping the trees.
Phase updateFinalStep(StallMeter &meter, const QString &dir, const Package &package)
{
    const QString root = QDir(dir).filePath(QStringLiteral("app"));
    writeBytes(root + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.2.17\n", true);
    writeBytes(root + QStringLiteral("/VERSION"), "2.2.17");

    updater::HostUpdaterConfig c;
    c.publicKey = package.publicKey;
    c.platform = QStringLiteral("linux");
    c.arch = QStringLiteral("x86_64");
    c.installerKind = QStringLiteral("tar");
    c.installTarget = root;
    c.executableName = QStringLiteral("korvana");
    c.downloadDir = QDir(dir).filePath(QStringLiteral("downloads"));
    updater::HostUpdater host(c);
    int handedOver = 0;
    host.setInstallHooks({ [](const QString &, const QStringList &) { return true; }, [&] { ++handedOver; } });
    updater::UpdateHandle handle;
    handle.version = QStringLiteral("2.3.1");
    handle.signature = package.signature;
    handle.downloadedPath = package.archive;

    // What DesktopUpdater::install() awaits once the download is complete.
    meter.start();
    const auto finalStep = [&]() -> QCoro::Task<QString> {
        const QString refused = co_await host.verifyDownload(handle.downloadedPath, handle.signature);
        if (!refused.isEmpty())
            co_return refused;
        co_return co_await host.install(handle);
    };
    const QString failure = QCoro::waitFor(finalStep());
    spin(100);
    Phase p { QStringLiteral("update final step (%1 MB package)").arg(double(package.bytes) / 1e6, 0, 'f', 1),
        meter.stop(), {} };
    QFile version(root + QStringLiteral("/VERSION"));
    version.open(QIODevice::ReadOnly);
    if (!failure.isEmpty() || handedOver != 1 || version.readAll() != "2.3.1")
        std::fprintf(stderr, "update final step did not install: %s\n", qPrintable(failure));
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")
        && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const int mebibytes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 48;
    const int roundCount = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;

    QTemporaryDir dir;
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(640, 400);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/Stall.qml")));
    view.show();
    StallMeter meter(&view);
    spin(500); // first frames, shaders, caches

    std::fprintf(stderr, "preparing a %d MiB program tree...\n", mebibytes);
    const auto package = makePackage(dir.filePath(QStringLiteral("package")), mebibytes);
    if (!package)
        return 1;

    // Rounds alternate work and the same window idle for as long, so load from elsewhere on the machine
    // falls on both alike; medians keep one preempted round from deciding the figure.
    QList<QList<Phase>> rounds(2);
    for (int r = 0; r < roundCount; ++r) {
        const QString round = QStringLiteral("/round-%1").arg(r);
        rounds[0].append(trackingBurst(meter, dir.filePath(QStringLiteral("tracking") + round)));
        rounds[1].append(updateFinalStep(meter, dir.filePath(QStringLiteral("update") + round), *package));
        for (QList<Phase> &kind : rounds) {
            Phase &p = kind.last();
            meter.start();
            spin(int(p.work.wallMs));
            p.idle = meter.stop();
        }
    }

    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("interface-thread stalls (platform %s, 1 ms heartbeat, %d rounds; goal: no gap over 16 ms)\n",
        qPrintable(QGuiApplication::platformName()), roundCount);
    std::printf("%-36s %8s %18s %18s %7s %11s %14s\n", "phase", "wall ms", "max stall ms", "idle max ms", "ratio",
        "gaps>16ms", "frame max ms");
    std::printf("%-36s %8s %18s %18s %7s %11s %14s\n", "", "median", "median / worst", "median / worst", "median",
        "work/idle", "work/idle");
    bool met = true;
    for (const QList<Phase> &kind : std::as_const(rounds)) {
        QList<double> wall, stall, idle, frame, idleFrame;
        int over = 0;
        int idleOver = 0;
        for (const Phase &p : kind) {
            wall << p.work.wallMs;
            stall << p.work.maxTickGapMs;
            idle << p.idle.maxTickGapMs;
            frame << p.work.maxFrameGapMs;
            idleFrame << p.idle.maxFrameGapMs;
            over += p.work.ticksOver16;
            idleOver += p.idle.ticksOver16;
        }
        const double worst = *std::max_element(stall.begin(), stall.end());
        const double idleWorst = *std::max_element(idle.begin(), idle.end());
        std::printf("%-36s %8.0f %8.1f / %7.1f %8.1f / %7.1f %7.1f %5d/%-5d %6.1f/%-7.1f\n",
            qPrintable(kind.first().name), median(wall), median(stall), worst, median(idle), idleWorst,
            median(stall) / std::max(0.001, median(idle)), over, idleOver, median(frame), median(idleFrame));
        met = met && worst <= 16.0;
    }
    std::printf("goal %s\n", met ? "met" : "not met");
    return 0;
}
