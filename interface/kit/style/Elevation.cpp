/*
 * Paints a soft rounded-rectangle shadow and keeps it as a cached image. Each setter ignores an
 * equal value, otherwise drops the cache, schedules a repaint and emits changed; a size change
 * only drops the cache. paint rebuilds the cache when its size differs from the item's rounded-up
 * size: it fills a black rounded rectangle into a mask, blurs the mask's alpha three times with
 * boxBlurAlpha, then tints it with the colour.
 */
#include "Elevation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace korvana::kit {

namespace {

// One horizontal then vertical box-blur pass over the alpha channel of a premultiplied image.
void boxBlurAlpha(QImage &image, int r)
{
    // A radius below 1 leaves the image as it is.
    if (r < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One buffer, sized to the longer side, copies the current row or column so the running sum
    // reads the original alphas while the pixels are overwritten.
    std::vector<int> line(size_t(qMax(w, h)));
    const int span = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = qAlpha(row[x]);
        int sum = 0;
        // The window starts centred on index 0 and samples outside the image count as zero, so the
        // edges fade toward transparent.
        for (int x = -r; x <= r; ++x)
            sum += (x >= 0 && x < w) ? line[size_t(x)] : 0;
        for (int x = 0; x < w; ++x) {
            // Each output is the window's average: with r = 2 the span is 5, so alphas 0, 0, 255,
            // 0, 0 give 51 at the centre; the colour channels are written as zero.
            row[x] = qRgba(0, 0, 0, sum / span);
            const int out = x - r;
            const int in = x + r + 1;
            // The window slides one step by adding the sample entering at x + r + 1 and removing
            // the one leaving at x - r.
            sum += (in < w ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
    // The vertical pass runs the same sliding sum down each column of the horizontal pass's
    // result.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[size_t(y)] = qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
        int sum = 0;
        for (int y = -r; y <= r; ++y)
            sum += (y >= 0 && y < h) ? line[size_t(y)] : 0;
        for (int y = 0; y < h; ++y) {
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / span);
            const int out = y - r;
            const int in = y + r + 1;
            sum += (in < h ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

} // namespace

Elevation::Elevation(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void Elevation::setBlur(qreal blur)
{
    if (qFuzzyCompare(blur, m_blur))
        return;
    m_blur = blur;
    invalidate();
}

void Elevation::setOffsetY(qreal offset)
{
    if (qFuzzyCompare(offset, m_offsetY))
        return;
    m_offsetY = offset;
    invalidate();
}

void Elevation::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    invalidate();
}

void Elevation::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    invalidate();
}

void Elevation::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change drops the cache; a move keeps it.
    if (newGeometry.size() != oldGeometry.size())
        m_cache = QImage();
}

void Elevation::invalidate()
{
    m_cache = QImage();
    update();
    emit changed();
}

void Elevation::paint(QPainter *painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    // A zero-size item or a fully transparent colour paints nothing and leaves the cache
    // untouched.
    if (size.isEmpty() || m_color.alpha() == 0)
        return;
    if (m_cache.size() != size) {
        QImage mask(size, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            // Insetting by blur on every side leaves room for the blurred fringe inside the item.
            const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(m_blur, m_blur, -m_blur, -m_blur);
            QPainterPath path;
            path.addRoundedRect(shape.translated(0, m_offsetY), m_radius, m_radius);
            p.fillPath(path, Qt::black);
        }
        // Three box passes approximate a Gaussian whose extent is about `blur`.
        const int r = qMax(1, int(std::lround(m_blur / 3.0)));
        // Blur 12 gives radius 4 and span 9 for each of the three passes; a blur of 0 still gets
        // radius 1.
        for (int pass = 0; pass < 3; ++pass)
            boxBlurAlpha(mask, r);
        // Tint: the alpha is the shadow, the colour comes from the palette.
        QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter p(&tinted);
            p.drawImage(0, 0, mask);
            // SourceIn keeps the mask's alpha and takes the colour from m_color, whose own alpha
            // scales it again, so a half-transparent colour halves every shadow value.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(tinted.rect(), m_color);
        }
        m_cache = tinted;
    }
    painter->drawImage(0, 0, m_cache);
}

} // namespace korvana::kit
