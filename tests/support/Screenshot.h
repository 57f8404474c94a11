#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

#include <memory>

class QQuickWindow;

namespace korvana::test {

// A private X server (Xvfb) for tests that need real windows. Picks a free display number itself.
//
//   XvfbServer x;  QVERIFY2(x.start(), qPrintable(x.error()));
//   env.insert("DISPLAY", x.display()); env.insert("QT_QPA_PLATFORM", "xcb");
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();

    // True when Xvfb is installed (tests skip otherwise).
    static bool available();
    bool start(int width = 1280, int height = 800);
    QString display() const { return m_display; } // ":N"
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
    QString m_error;
};

// The whole screen of an X display (ImageMagick's `import -window root`), or a null image.
QImage grabDisplay(const QString &display);
// Top-level X windows whose name is exactly `title` that are mapped on `display` (xwininfo).
int countMappedWindows(const QString &display, const QString &title);
// Geometry "WxH" of the first mapped window named `title`, or an empty size.
QSize windowSize(const QString &display, const QString &title);

// The rendered content of a window of this process.
QImage grabWindow(QQuickWindow *window);

// Saves `image` as <artifact dir>/screenshots/<name>.png and returns the path (empty on failure).
QString saveScreenshot(const QImage &image, const QString &name);

// Number of distinct colours in a downscaled copy — a blank or uniform image has very few.
int distinctColours(const QImage &image);

} // namespace korvana::test
