#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace korvana::kit {

// The screenshot run of the kit gallery: every page in light and dark, English and Nepali. Each
// shot must be drawn (not blank), and where a page names a focus target, focusing it from the
// keyboard must visibly change the pixels around it (the focus ring).
class KitGallery {
public:
    explicit KitGallery(QQuickWindow *window);

    // Saves <dir>/<page>-<theme>-<language>.png and <dir>/<page>-<theme>-<language>-focus.png;
    // returns the failures, one line each.
    QStringList screenshotAll(const QString &dir);

    // A page that drew something shows many shades; a blank or failed one shows a few.
    static int shadeCount(const QImage &image);
    // Pixels that differ between two images of the same size, in `area`.
    static int changedPixels(const QImage &a, const QImage &b, const QRect &area);

private:
    QQuickItem *findVisible(const QString &objectName) const;
    void settle(int ms) const;

    QQuickWindow *m_window;
};

} // namespace korvana::kit
