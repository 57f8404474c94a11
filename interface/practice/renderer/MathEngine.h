#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QThread>
#include <optional>

#include "LruCache.h"

class QQuickWindow;

namespace korvana::practice {

class MathJaxRunner;

// A formula ready to draw: SVG sized in pixels and coloured.
struct DrawnMath {
    QByteArray svg;
    QSizeF size; // pixels
    double depth = 0; // pixels below the baseline
};

// Sizes the raw MathJax SVG (ex -> size / 2 pixels) and colours it.
DrawnMath finalizeMathSvg(const QString &rawSvg, double size, const QColor &color);

class MathWorker;

// TeX -> SVG service of the client. MathJax runs on a worker thread that owns its engine; the
// interface thread asks, never waits, and hears back through converted().
class MathEngine : public QObject {
    Q_OBJECT
public:
    static MathEngine &instance();
    ~MathEngine() override;

    // Loads the engine in the background (idempotent).
    void start();
    // Starts the engine once the window has shown its first frame.
    void startAfterFirstFrame(QQuickWindow *window);
    bool isReady() const { return m_ready; }
    bool isStarted() const { return m_thread != nullptr; }

    // A drawn formula from the cache, or nothing (conversion then runs in the background and
    // converted(tex) follows).
    std::optional<DrawnMath> drawn(const QString &tex, double size, const QColor &color);
    void request(const QString &tex);

    int drawnCacheSize() const { return m_drawn.size(); }
    int pendingCount() const { return int(m_pending.size()); }

    // Drawn formulas are also kept on disk (keyed by TeX, size, colour and the engine's version), so a
    // formula seen in an earlier run draws at once without the engine. Bounded to kDiskEntries files.
    static constexpr int kDiskEntries = 4000;
    // kDiskEntries, or KORVANA_MATH_CACHE_ENTRIES when set (tests bound a small folder).
    static int diskEntryLimit();
    static QString diskCacheDir(); // KORVANA_MATH_CACHE_DIR, else <cache folder>/maths
    static QString diskKey(const QString &tex, double size, const QColor &color);
    // Waits until the disk writes queued so far are done (tests, benchmarks).
    static void waitForDiskWrites();
    // Forgets what memory holds (tests: the next run's view).
    void clearMemoryCaches();

signals:
    void ready();
    void converted(const QString &tex);

private:
    void stop();
    MathEngine();
    void onConverted(const QString &tex, const QString &svg);

    QThread *m_thread = nullptr;
    MathWorker *m_worker = nullptr;
    bool m_ready = false;
    QSet<QString> m_pending;
    LruCache<QString, QString> m_raw { 160 };
    LruCache<QString, DrawnMath> m_drawn { 160 };
};

class MathWorker : public QObject {
    Q_OBJECT
public:
    MathWorker();
    ~MathWorker() override;
public slots:
    void load();
    void convert(const QString &tex);
signals:
    void loaded(bool ok);
    void converted(const QString &tex, const QString &svg);

private:
    MathJaxRunner *m_runner = nullptr;
};

} // namespace korvana::practice
