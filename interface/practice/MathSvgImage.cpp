/*
 * Draws one TeX formula as an SVG obtained from MathEngine. refresh asks the engine for a drawing
 * of the current TeX, size and colour; while there is none it stays not ready and listens for the
 * engine's converted signal, retrying when its own TeX is converted. Once a drawing arrives it
 * loads the SVG, takes its size as the implicit size and sets the baseline above the depth; paint
 * scales the drawing to the item.
 */
#include "MathSvgImage.h"

#include "MathEngine.h"

#include <QPainter>

using korvana::practice::MathEngine;

MathSvgImage::MathSvgImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

void MathSvgImage::setTex(const QString &tex)
{
    if (tex == m_tex)
        return;
    m_tex = tex;
    emit texChanged();
    refresh();
}

void MathSvgImage::setFontSize(qreal size)
{
    if (qFuzzyCompare(size, m_fontSize))
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    refresh();
}

void MathSvgImage::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    refresh();
}

void MathSvgImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    refresh();
}

void MathSvgImage::refresh()
{
    if (!isComponentComplete())
        return;
    // Blank TeX is neither ready nor failed, takes no space, and emits only when the state
    // changes.
    if (m_tex.trimmed().isEmpty()) {
        const bool changed = m_ready || m_failed;
        m_ready = false;
        m_failed = false;
        setImplicitSize(0, 0);
        if (changed)
            emit readyChanged();
        return;
    }
    MathEngine &engine = MathEngine::instance();
    const auto drawn = engine.drawn(m_tex, m_fontSize, m_color);
    if (!drawn) {
        // The stored connection keeps one listener, however often refresh runs while waiting.
        if (!m_waiting)
            m_waiting = connect(&engine, &MathEngine::converted, this, &MathSvgImage::onConverted);
        if (m_ready || m_failed) {
            m_ready = m_failed = false;
            emit readyChanged();
        }
        return;
    }
    disconnect(m_waiting);
    m_waiting = {};
    // Empty SVG or one QSvgRenderer cannot load counts as failed, with zero size.
    const bool ok = !drawn->svg.isEmpty() && m_renderer.load(drawn->svg);
    m_ready = ok;
    m_failed = !ok;
    m_depth = ok ? drawn->depth : 0;
    if (ok) {
        setImplicitSize(drawn->size.width(), drawn->size.height());
        // The baseline sits `depth` pixels above the bottom of the drawing.
        setBaselineOffset(drawn->size.height() - drawn->depth);
    } else {
        setImplicitSize(0, 0);
    }
    emit readyChanged();
    update();
}

void MathSvgImage::onConverted(const QString &tex)
{
    if (tex == m_tex)
        refresh();
}

void MathSvgImage::paint(QPainter *painter)
{
    if (!m_ready)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    m_renderer.render(painter, QRectF(0, 0, width(), height()));
}
