/*
 * Gives window tests an X display to work with. XvfbServer starts a private Xvfb and learns the
 * display it chose, and grabDisplay() captures that display's root window with ImageMagick's
 * import. countMappedWindows() and windowSize() read xwininfo's window tree to find viewable
 * top-level windows by exact title. grabWindow(), saveScreenshot() and distinctColours() serve
 * windows of this process: they capture a window, store the image under the artifact folder and
 * judge whether anything was drawn.
 */
#include "Screenshot.h"

#include "TestEnv.h"

#include <QDir>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace korvana::test {

XvfbServer::XvfbServer() = default;

XvfbServer::~XvfbServer()
{
    // Terminates first and kills after 3 s; the second wait collects the killed process.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool XvfbServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XvfbServer::start(int width, int height)
{
    // -displayfd makes the server choose a free display and write its number to stdout (fd 1).
    m_process = std::make_unique<QProcess>();
    // Separate channels keep Xvfb's stderr text out of stdout, where only the display number
    // arrives. Reading goes on until a newline appears, and each wait is capped at 10 s.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process->errorString();
        return false;
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!m_process->waitForReadyRead(10000)) {
            m_error = QStringLiteral("Xvfb gave no display number: ")
                + QString::fromLocal8Bit(m_process->readAllStandardError());
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
    // A printed "1\n" becomes ":1".
    m_display = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    return true;
}

QImage grabDisplay(const QString &display)
{
    // The temporary file only reserves a unique name. It is closed so import can write to it, and
    // it is removed at scope end, after QImage has loaded it.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/korvana-grab-XXXXXX.png"));
    if (!file.open())
        return {};
    file.close();
    QProcess import;
    import.start(QStringLiteral("import"),
        { QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), file.fileName() });
    if (!import.waitForFinished(20000) || import.exitCode() != 0)
        return {};
    return QImage(file.fileName());
}

namespace {

QStringList mappedWindowLines(const QString &display, const QString &title)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"),
        { QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree") });
    if (!p.waitForFinished(10000))
        return {};
    QStringList lines;
    // Quotes around the title make the match exact: title "App" matches the line naming "App" but
    // not the one naming "App 2".
    const QString needle = QLatin1Char('"') + title + QLatin1Char('"');
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(needle))
            lines << line;
    }
    // Only windows that are actually shown count.
    QStringList mapped;
    for (const QString &line : lines) {
        // The first token of a tree line is the window id handed to xwininfo -id; a line is kept
        // only when the answer says "Map State: IsViewable".
        const QString id = line.trimmed().section(QLatin1Char(' '), 0, 0);
        QProcess info;
        info.start(QStringLiteral("xwininfo"), { QStringLiteral("-display"), display, QStringLiteral("-id"), id });
        if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
            mapped << line;
    }
    return mapped;
}

} // namespace

int countMappedWindows(const QString &display, const QString &title)
{
    return int(mappedWindowLines(display, title).size());
}

QSize windowSize(const QString &display, const QString &title)
{
    const QStringList lines = mappedWindowLines(display, title);
    if (lines.isEmpty())
        return {};
    // Takes the first "WxH" followed by a sign, so "800x600+10+20" gives 800×600.
    static const QRegularExpression geometry(QStringLiteral("(\\d+)x(\\d+)[+-]"));
    const QRegularExpressionMatch m = geometry.match(lines.first());
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

QImage grabWindow(QQuickWindow *window)
{
    return window ? window->grabWindow() : QImage();
}

QString saveScreenshot(const QImage &image, const QString &name)
{
    const QString path = artifactDir(QStringLiteral("screenshots")) + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path) ? path : QString();
}

int distinctColours(const QImage &image)
{
    if (image.isNull())
        return 0;
    // A fast, nearest-pixel scale to 320×200 caps the count at 64000 and adds no blended colours.
    // RGB32 makes each pixel one QRgb, so a uniform image counts 1.
    const QImage small
        = image.scaled(320, 200, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x)
            colours.insert(row[x]);
    }
    return int(colours.size());
}

} // namespace korvana::test
