/*
 * Drives the gallery window through every page, theme and language, grabbing each frame and
 * judging it with two pixel heuristics. screenshotAll sets the window's dark, language and page
 * properties, waits through settle, saves a plain shot and checks it with shadeCount. It then
 * finds the page's focus target with findVisible, gives it keyboard focus and compares a second
 * shot around the visible focusRing with changedPixels. The window must expose pageNames and may
 * expose focusNames; every check only appends a failure line, so one bad page never stops the run.
 */
#include "KitGallery.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <cstdlib>

namespace korvana::kit {

KitGallery::KitGallery(QQuickWindow *window)
    : m_window(window)
{
}

// Busy-waits for `ms` milliseconds while handling events in slices of at most 20 ms, so animations
// and repaints can finish between shots.
void KitGallery::settle(int ms) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // No event loop runs yet, so pages the Loader let go of (and their popups) are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int KitGallery::shadeCount(const QImage &image)
{
    // Samples every fifth pixel in both directions and masks each channel to its top four bits, so
    // near-identical gradient steps count as one shade.
    QSet<QRgb> shades;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            shades.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(shades.size());
}

int KitGallery::changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    // Images of different sizes are not compared and answer -1.
    if (a.size() != b.size())
        return -1;
    // Clipping to the first image keeps the loops inside both, since their sizes match here.
    const QRect r = area.intersected(a.rect());
    int changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts as changed when its red, green and blue differences add up to more
            // than 48, alpha ignored; a shift of 20 in each channel (60) counts, 16 in each (48)
            // does not.
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48)
                ++changed;
        }
    }
    return changed;
}

namespace {

void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // Depth-first with the item before its children, so matches come out in tree order.
    if (item->objectName() == name)
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}

bool effectivelyVisible(QQuickItem *item)
{
    // An item shows only if it and every ancestor are visible with opacity above zero.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    }
    return true;
}

} // namespace

QQuickItem *KitGallery::findVisible(const QString &objectName) const
{
    QList<QQuickItem *> found;
    collect(m_window->contentItem(), objectName, found);
    // The first match in tree order that shows and has a width wins; later ones are ignored.
    for (QQuickItem *item : found) {
        if (effectivelyVisible(item) && item->width() > 0)
            return item;
    }
    return nullptr;
}

QStringList KitGallery::screenshotAll(const QString &dir)
{
    QDir().mkpath(dir);
    QStringList failures;
    // Keep the pointer off the pages, so no row shows its hover state.
    QCursor::setPos(m_window->screen(), m_window->mapToGlobal(QPoint(m_window->width() - 1, m_window->height() - 1)));
    const QStringList pages = m_window->property("pageNames").toStringList();
    const QVariantMap focusNames = m_window->property("focusNames").toMap();
    // Light before dark, English before Nepali, every page within each pair, so each page is shot
    // four times.
    for (const bool dark : { false, true }) {
        for (const QString &language : { QStringLiteral("en"), QStringLiteral("np") }) {
            m_window->setProperty("dark", dark);
            m_window->setProperty("language", language);
            for (int page = 0; page < pages.size(); ++page) {
                m_window->setProperty("page", page);
                // Popups open with a short transition; skeletons pulse, so give them time to settle.
                settle(450);
                // Focus goes back to the content root first, so the plain shot carries no focus
                // ring left from the previous page.
                m_window->contentItem()->forceActiveFocus(Qt::OtherFocusReason);
                settle(150);
                const QString name
                    = pages[page] + (dark ? QStringLiteral("-dark-") : QStringLiteral("-light-")) + language;
                const QImage plain = m_window->grabWindow();
                if (plain.isNull() || !plain.save(dir + u'/' + name + QStringLiteral(".png"))) {
                    failures << name + QStringLiteral(": could not grab or save");
                    // A failed grab or save skips the blank and focus checks for that shot.
                    continue;
                }
                const int shades = shadeCount(plain);
                if (shades < 12)
                    failures << QStringLiteral("%1: looks blank (%2 shades)").arg(name).arg(shades);

                // A page missing from focusNames looks for an item named focusTarget.
                const QString focusName = focusNames.value(pages[page], QStringLiteral("focusTarget")).toString();
                QQuickItem *target = findVisible(focusName);
                if (!target) {
                    // The "type" page may lack a focus target without counting as a failure.
                    if (pages[page] != QStringLiteral("type"))
                        failures << name + QStringLiteral(": no visible focus target \"") + focusName + u'"';
                    continue;
                }
                target->forceActiveFocus(Qt::TabFocusReason);
                settle(250);
                const QImage focused = m_window->grabWindow();
                QList<QQuickItem *> rings;
                collect(target, QStringLiteral("focusRing"), rings);
                QQuickItem *ring = nullptr;
                // When several rings show, the last one in tree order is used.
                for (QQuickItem *candidate : rings) {
                    if (effectivelyVisible(candidate))
                        ring = candidate;
                }
                if (!ring) {
                    failures << name + QStringLiteral(": no focus ring shows on keyboard focus");
                    continue;
                }
                const qreal dpr = plain.devicePixelRatio();
                const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
                // The ring's scene box is scaled to device pixels and grown by 4 px on each side;
                // the saved crop adds 12 px more around it.
                const QRect area = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect().adjusted(-4, -4, 4, 4);
                focused.copy(area.adjusted(-12, -12, 12, 12)).save(dir + u'/' + name + QStringLiteral("-focus.png"));
                // A ring 2 px wide changes at least its perimeter's worth of pixels.
                const int changed = changedPixels(plain, focused, area);
                // A 100 by 40 ring at device pixel ratio 2 needs 2 * (100 + 40) * 2 = 560 changed
                // pixels.
                const int perimeter = int(2 * (box.width() + box.height()) * dpr);
                if (changed < perimeter)
                    failures << QStringLiteral("%1: focus ring not visible (%2 pixels changed, want %3)")
                                    .arg(name)
                                    .arg(changed)
                                    .arg(perimeter);
                // The target loses focus before the next page is shown.
                target->setFocus(false);
            }
        }
    }
    return failures;
}

} // namespace korvana::kit
