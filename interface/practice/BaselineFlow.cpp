/*
 * Lays out a QQuickItem's children in lines that wrap at its width and line up on their baselines,
 * recomputing everything in one pass of updatePolish. Setters, added or removed children, width
 * changes and watched child signals only schedule a polish, so several changes in one frame cost
 * one layout. While the pass runs, m_laying makes requestLayout ignore the size and position
 * changes the pass itself makes to children. The pass ends by setting the implicit size to the
 * widest line and the total height.
 */
#include "BaselineFlow.h"

BaselineFlow::BaselineFlow(QQuickItem *parent)
    : QQuickItem(parent)
{
    // The item paints nothing itself; only its children are rendered.
    setFlag(ItemHasContents, false);
}

void BaselineFlow::setSpacing(qreal s)
{
    // An unchanged value returns early, so it neither emits a signal nor schedules a layout.
    if (qFuzzyCompare(s, m_spacing))
        return;
    m_spacing = s;
    emit spacingChanged();
    polish();
}

void BaselineFlow::setLineSpacing(qreal s)
{
    if (qFuzzyCompare(s, m_lineSpacing))
        return;
    m_lineSpacing = s;
    emit lineSpacingChanged();
    polish();
}

void BaselineFlow::setCentered(bool c)
{
    if (c == m_centered)
        return;
    m_centered = c;
    emit centeredChanged();
    polish();
}

void BaselineFlow::watch(QQuickItem *child)
{
    // Connects every child change that can move the layout: size, implicit size, visibility and
    // baseline. Qt::UniqueConnection keeps a child that is watched twice from getting duplicate
    // connections.
    connect(child, &QQuickItem::implicitWidthChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::baselineOffsetChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::heightChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::widthChanged, this, &BaselineFlow::requestLayout, Qt::UniqueConnection);
    // Children are arbitrary QML items, so "block" and "advance" are looked up at run time. A
    // found property's notify signal is joined to requestLayout through the meta-object, because
    // only a QMetaMethod is at hand here.
    for (const char *name : { "block", "advance" }) {
        const int index = child->metaObject()->indexOfProperty(name);
        if (index < 0)
            continue;
        const QMetaProperty p = child->metaObject()->property(index);
        if (p.hasNotifySignal())
            connect(child, p.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("requestLayout()")));
    }
}

void BaselineFlow::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Drops every connection from the removed child to this item, so it no longer schedules
        // layouts.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void BaselineFlow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the width decides where lines wrap. A height change, including the one this item's own
    // implicit size can cause, does not lay out again.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void BaselineFlow::updatePolish()
{
    m_laying = true;
    // With no width yet, nothing wraps and each line ends only at a break or block child.
    const qreal available = width() > 0 ? width() : std::numeric_limits<qreal>::max();
    qreal y = 0;
    qreal naturalWidth = 0;
    QList<QQuickItem *> line;
    qreal x = 0;
    // Height of the tallest child placed so far, used for a blank line made by a break child that
    // has no implicit height.
    qreal lastBreakHeight = 0;

    // Places the collected line. Ascent is the largest baseline offset and descent the largest
    // part below it; an item without a baseline counts as sitting on its bottom edge. Example: a
    // 20-high item with baseline 15 and a 10-high item without one give ascent 15 and descent 5,
    // so the second item goes to y + 5.
    auto finishLine = [&] {
        if (line.isEmpty())
            return;
        qreal ascent = 0, descent = 0;
        for (QQuickItem *item : line) {
            const qreal base = item->baselineOffset() > 0 ? item->baselineOffset() : item->height();
            ascent = std::max(ascent, base);
            descent = std::max(descent, item->height() - base);
        }
        // x carries one spacing after the last item; removing it gives the width the line uses.
        const qreal used = x - m_spacing;
        // Centring moves the whole line by half its free width: width 300 and 200 used give a
        // shift of 50.
        const qreal shift = (m_centered && width() > used) ? (width() - used) / 2 : 0;
        for (QQuickItem *item : line) {
            const qreal base = item->baselineOffset() > 0 ? item->baselineOffset() : item->height();
            item->setY(y + ascent - base);
            item->setX(item->x() + shift);
        }
        y += ascent + descent + m_lineSpacing;
        naturalWidth = std::max(naturalWidth, used);
        line.clear();
        x = 0;
    };

    for (QQuickItem *child : childItems()) {
        if (!child->isVisible())
            continue;
        // A break on an empty line, such as a second break in a row, first adds the height of a
        // blank line.
        if (child->property("lineBreak").toBool()) {
            if (line.isEmpty())
                y += child->implicitHeight() > 0 ? child->implicitHeight() : lastBreakHeight;
            finishLine();
            continue;
        }
        // A block child ends the current line and takes a row of its own at x 0. With no width yet
        // it keeps its implicit width.
        if (child->property("block").toBool()) {
            finishLine();
            child->setX(0);
            child->setY(y);
            child->setWidth(width() > 0 ? width() : child->implicitWidth());
            y += child->height() + m_lineSpacing;
            naturalWidth = std::max(naturalWidth, child->implicitWidth());
            continue;
        }
        // A child may say where the next one starts ("advance"), when its ink reaches past that.
        const qreal advance = child->property("advance").toReal();
        // Width comes from "advance" if positive, else implicit width, else the current width.
        const qreal w = advance > 0 ? advance : child->implicitWidth() > 0 ? child->implicitWidth() : child->width();
        // Setting only a changed width avoids widthChanged signals that would schedule a needless
        // layout.
        if (child->width() != w)
            child->setWidth(w);
        // A word gap never starts a line, and one that does not fit ends it.
        if (child->property("space").toBool()) {
            // The gap is parked at x 0 with zero width and never joins a line, so it neither
            // indents the next line nor counts toward its width.
            if (line.isEmpty() || x + w > available + 0.5) {
                finishLine();
                child->setX(0);
                child->setY(y);
                child->setWidth(0);
                continue;
            }
        }
        // The 0.5 allowance keeps rounding from wrapping a child that just fits. The first child
        // of a line is always placed, even when it is wider than the available width.
        if (!line.isEmpty() && x + w > available + 0.5)
            finishLine();
        child->setX(x);
        line.append(child);
        x += w + m_spacing;
        lastBreakHeight = std::max(lastBreakHeight, child->height());
    }
    finishLine();
    // Takes off the line spacing added after the last row; an empty flow keeps height 0.
    if (y > 0)
        y -= m_lineSpacing;
    setImplicitSize(naturalWidth, y);
    m_laying = false;
}
