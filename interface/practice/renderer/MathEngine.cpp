#include "MathEngine.h"

#include "MathJaxRunner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace korvana::practice {

DrawnMath finalizeMathSvg(const QString &rawSvg, double size, const QColor &color)
{
    static const QRegularExpression width(QStringLiteral("(<svg[^>]*?\\s)width=\"([-\\d.]+)ex\""));
    static const QRegularExpression height(QStringLiteral("(<svg[^>]*?\\s)height=\"([-\\d.]+)ex\""));
    static const QRegularExpression valign(QStringLiteral("vertical-align:\\s*([-\\d.]+)ex"));
    DrawnMath out;
    QString svg = rawSvg;
    const double px = size / 2.0;
    // Only the outer element carries ex sizes; it comes first.
    auto rewrite = [&](const QRegularExpression &re, const char *attr, qreal &target) {
        const auto m = re.match(svg);
        if (!m.hasMatch())
            return;
        target = m.captured(2).toDouble() * px;
        svg.replace(m.capturedStart(), m.capturedLength(),
            m.captured(1) + QLatin1String(attr) + QStringLiteral("=\"%1px\"").arg(target, 0, 'f', 3));
    };
    qreal w = 0, h = 0;
    rewrite(width, "width", w);
    rewrite(height, "height", h);
    out.size = QSizeF(w, h);
    if (const auto m = valign.match(svg); m.hasMatch())
        out.depth = -m.captured(1).toDouble() * px;
    svg.replace(QLatin1String("currentColor"), color.name(color.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb));
    out.svg = svg.toUtf8();
    return out;
}

MathEngine &MathEngine::instance()
{
    static MathEngine *engine = [] {
        auto *e = new MathEngine;
        if (QCoreApplication::instance())
            e->moveToThread(QCoreApplication::instance()->thread());
        return e;
    }();
    return *engine;
}

MathEngine::MathEngine() = default;

MathEngine::~MathEngine()
{
    stop();
}

// Ends the worker thread; the worker, its script engine with it, goes as the thread finishes.
void MathEngine::stop()
{
    if (m_thread && m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
}

void MathEngine::start()
{
    if (m_thread)
        return;
    // Font set-up belongs to the interface thread; the worker only measures.
    MathJaxRunner::devanagariFamily();
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("korvana-math"));
    m_worker = new MathWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &MathWorker::loaded, this, [this](bool ok) {
        m_ready = ok;
        if (ok)
            emit ready();
    });
    connect(m_worker, &MathWorker::converted, this, &MathEngine::onConverted);
    // The engine goes before the application does, whether or not its event loop ran.
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MathEngine::stop);
        qAddPostRoutine([] { instance().stop(); });
    }
    m_thread->start(QThread::LowPriority);
    QMetaObject::invokeMethod(m_worker, &MathWorker::load, Qt::QueuedConnection);
    // Work asked for before the start is queued behind loading.
    for (const QString &tex : std::as_const(m_pending))
        QMetaObject::invokeMethod(m_worker, "convert", Qt::QueuedConnection, Q_ARG(QString, tex));
}

void MathEngine::startAfterFirstFrame(QQuickWindow *window)
{
    if (!window) {
        start();
        return;
    }
    // frameSwapped comes from the render thread, possibly several times before we run: the first
    // one starts the engine and the connection goes with it.
    connect(window, &QQuickWindow::frameSwapped, this, &MathEngine::start,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void MathEngine::request(const QString &tex)
{
    if (m_raw.contains(tex) || m_pending.contains(tex))
        return;
    m_pending.insert(tex);
    if (!m_thread) {
        start();
        return; // start() queues everything pending
    }
    QMetaObject::invokeMethod(m_worker, "convert", Qt::QueuedConnection, Q_ARG(QString, tex));
}

namespace {

// Changes whenever the bundled engine or the finishing of its SVG changes what is drawn.
constexpr const char *kDiskVersion = "mathjax-full-3.2.2/1";

QThreadPool &diskPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

std::optional<DrawnMath> readDrawn(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.readLine();
    const QList<QByteArray> parts = head.trimmed().split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    DrawnMath d;
    d.size = QSizeF(parts.at(0).toDouble(), parts.at(1).toDouble());
    d.depth = parts.at(2).toDouble();
    d.svg = f.readAll();
    if (d.svg.isEmpty() || d.size.isEmpty())
        return std::nullopt;
    return d;
}

// Past the bound, the least recently written files go. Listing the folder costs a stat per file (and Qt
// converts each time to local time), so it is listed once and then only when the count written since
// passes the bound by a margin, not on every write. Runs on the disk pool's one thread.
void trimDrawn(const QString &dir, int limit)
{
    static QHash<QString, qsizetype> counts;
    auto it = counts.find(dir);
    if (it == counts.end())
        it = counts.insert(dir, QDir(dir).entryList({ QStringLiteral("*.svgm") }, QDir::Files).size());
    else
        ++it.value();
    if (it.value() <= limit + limit / 8)
        return;
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(fs::path(dir.toStdString()), ec)) {
        if (e.is_regular_file(ec) && e.path().extension() == ".svgm")
            files.emplace_back(e.last_write_time(ec), e.path());
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = size_t(limit); i < files.size(); ++i)
        fs::remove(files[i].second, ec);
    it.value() = std::min<qsizetype>(qsizetype(files.size()), limit);
}

void writeDrawn(const QString &dir, const QString &name, const DrawnMath &d)
{
    diskPool().start([dir, name, d] {
        QDir().mkpath(dir);
        QSaveFile f(dir + u'/' + name);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QByteArray::number(d.size.width(), 'g', 17) + ' ' + QByteArray::number(d.size.height(), 'g', 17) + ' '
            + QByteArray::number(d.depth, 'g', 17) + '\n');
        f.write(d.svg);
        if (!f.commit())
            return;
        trimDrawn(dir, MathEngine::diskEntryLimit());
    });
}

} // namespace

int MathEngine::diskEntryLimit()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KORVANA_MATH_CACHE_ENTRIES", &ok);
    return ok && n > 0 ? n : kDiskEntries;
}

QString MathEngine::diskCacheDir()
{
    const QString env = qEnvironmentVariable("KORVANA_MATH_CACHE_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/maths");
}

QString MathEngine::diskKey(const QString &tex, double size, const QColor &color)
{
    const QByteArray id = QByteArray(kDiskVersion) + '|' + QByteArray::number(size, 'f', 3) + '|'
        + color.name(QColor::HexArgb).toLatin1() + '|' + tex.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex())
        + QStringLiteral(".svgm");
}

void MathEngine::waitForDiskWrites()
{
    diskPool().waitForDone();
}

void MathEngine::clearMemoryCaches()
{
    m_drawn.clear();
    m_raw.clear();
}

std::optional<DrawnMath> MathEngine::drawn(const QString &tex, double size, const QColor &color)
{
    const QString key = QString::number(size, 'f', 3) + u'|' + color.name(QColor::HexArgb) + u'|' + tex;
    if (const DrawnMath *hit = m_drawn.find(key))
        return *hit;
    if (const QString *raw = m_raw.find(tex)) {
        DrawnMath d = finalizeMathSvg(*raw, size, color);
        m_drawn.insert(key, d);
        writeDrawn(diskCacheDir(), diskKey(tex, size, color), d);
        return d;
    }
    // Drawn in an earlier run: a small read, no engine.
    if (auto d = readDrawn(diskCacheDir() + u'/' + diskKey(tex, size, color))) {
        m_drawn.insert(key, *d);
        return d;
    }
    request(tex);
    return std::nullopt;
}

void MathEngine::onConverted(const QString &tex, const QString &svg)
{
    m_pending.remove(tex);
    m_raw.insert(tex, svg);
    emit converted(tex);
}

MathWorker::MathWorker() = default;

MathWorker::~MathWorker()
{
    delete m_runner;
}

void MathWorker::load()
{
    m_runner = new MathJaxRunner;
    emit loaded(m_runner->load());
}

void MathWorker::convert(const QString &tex)
{
    QString svg = m_runner ? m_runner->convert(tex) : QString();
    emit converted(tex, svg);
}

} // namespace korvana::practice
