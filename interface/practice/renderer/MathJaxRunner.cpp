/*
 * Loads a MathJax script bundle into its own QJSEngine and turns TeX into raw SVG through the
 * bundle's convert function. load reads the file, filters the script compiler's warnings about
 * that file, evaluates the bundle, exposes a MathTextMetrics object so the script can measure text
 * with Qt's fonts, and calls KorvanaMath.init with a measuring function and the Devanagari family.
 * Only after that succeeds does convert do any work; on a failure it returns an empty string. The
 * Devanagari family is resolved once per process and shared by every runner.
 */
#include "MathJaxRunner.h"

#include "WebAssets.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcMath, "korvana.math")

namespace korvana::practice {

namespace {

// The script compiler warns about the minified bundle's declaration order at every load; those lines
// say nothing about this program, so they are dropped and every other message passes on.
QtMessageHandler g_previousHandler = nullptr;
QString g_bundlePath;

// Drops only qt.qml.compiler warnings whose text names the bundle path; every other message goes
// on to the handler that was installed before, if there was one.
void dropBundleCompilerWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && qstrcmp(context.category, "qt.qml.compiler") == 0
        && !g_bundlePath.isEmpty() && message.contains(g_bundlePath))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void silenceBundleCompiler(const QString &bundlePath)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // The filter is installed once per process, so later loads keep the first path. The mutex
    // stops two workers loading at once from installing it twice.
    if (!g_bundlePath.isEmpty())
        return;
    g_bundlePath = bundlePath;
    g_previousHandler = qInstallMessageHandler(dropBundleCompilerWarnings);
}

} // namespace

double MathTextMetrics::measure(const QString &text, const QString &family, double size, bool italic, bool bold) const
{
    // Measured at a fixed pixel size and scaled: the SVG scales it anyway.
    QFont font(family);
    // Measuring at 100 px with hinting off keeps the width proportional to the size: an advance of
    // 250 at 100 px with size 16 gives 40.
    font.setPixelSize(100);
    font.setItalic(italic);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return QFontMetricsF(font).horizontalAdvance(text) * size / 100.0;
}

MathJaxRunner::MathJaxRunner() = default;

MathJaxRunner::~MathJaxRunner()
{
    // The stored function belongs to the engine, so it is released before the engine is deleted.
    m_convert = QJSValue();
    delete m_engine;
    delete m_metrics;
}

QString MathJaxRunner::defaultBundlePath()
{
    return korvana::web::mathJaxBundlePath();
}

QString MathJaxRunner::devanagariFamily()
{
    static QMutex mutex;
    static QString family;
    QMutexLocker lock(&mutex);
    // After the first call every caller gets the cached family. The order is an installed family,
    // then the candidate files, then the generic sans-serif.
    if (!family.isEmpty())
        return family;
    // Prefer the font the application bundles; fall back to the system's Noto file.
    const QStringList candidates = { QStringLiteral(":/korvana/fonts/NotoSansDevanagari-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf") };
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans Devanagari"))) {
        family = QStringLiteral("Noto Sans Devanagari");
        return family;
    }
    for (const QString &path : candidates) {
        if (!QFile::exists(path))
            continue;
        // A font that fails to load yields no families, so the loop moves on to the next
        // candidate.
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            family = families.first();
            return family;
        }
    }
    family = QStringLiteral("sans-serif");
    return family;
}

bool MathJaxRunner::load(const QString &bundlePath)
{
    QFile file(bundlePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1").arg(bundlePath);
        qCWarning(lcMath) << m_error;
        return false;
    }
    const QString source = QString::fromUtf8(file.readAll());
    silenceBundleCompiler(bundlePath);
    m_engine = new QJSEngine;
    m_metrics = new MathTextMetrics;
    // The bundle path is the source name, so script errors and compiler warnings carry it; the
    // message filter relies on that to recognise them.
    QJSValue result = m_engine->evaluate(source, bundlePath);
    if (result.isError()) {
        m_error = result.toString();
        qCWarning(lcMath) << "bundle failed:" << m_error;
        return false;
    }
    QJSValue api = m_engine->globalObject().property(QStringLiteral("KorvanaMath"));
    m_engine->globalObject().setProperty(QStringLiteral("korvanaMetrics"), m_engine->newQObject(m_metrics));
    // The script engine must not collect the metrics object, because the destructor deletes it.
    QJSEngine::setObjectOwnership(m_metrics, QJSEngine::CppOwnership);
    // A plain wrapper function is handed to init, so the script calls a function rather than a
    // method of a Qt object.
    QJSValue measure = m_engine->evaluate(
        QStringLiteral("(function (t, f, s, i, b) { return korvanaMetrics.measure(t, f, s, i, b); })"));
    QJSValue init = api.property(QStringLiteral("init")).call({ measure, devanagariFamily() });
    if (init.isError()) {
        m_error = init.toString();
        qCWarning(lcMath) << "init failed:" << m_error;
        return false;
    }
    m_convert = api.property(QStringLiteral("convert"));
    // Loading counts as done only when the bundle has put a callable convert on KorvanaMath.
    m_loaded = m_convert.isCallable();
    return m_loaded;
}

QString MathJaxRunner::convert(const QString &tex)
{
    // A runner that is not loaded and a conversion that throws both give an empty string, so
    // callers have a single failure value.
    if (!m_loaded)
        return {};
    QJSValue out = m_convert.call({ tex });
    if (out.isError()) {
        qCWarning(lcMath) << "conversion failed:" << out.toString();
        return {};
    }
    return out.toString();
}

} // namespace korvana::practice
