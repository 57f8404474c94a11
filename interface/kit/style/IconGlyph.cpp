/*
 * Draws an embedded SVG icon by name, recoloured by rewriting the SVG text before the renderer
 * loads it. Changing the name or the colour reloads the renderer and repaints; an unknown or empty
 * name loads an empty SVG instead.
 */
#include "IconGlyph.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcKitIcons, "korvana.kit.icons")

namespace korvana::kit {

IconGlyph::IconGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void IconGlyph::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    reload();
    emit nameChanged();
}

void IconGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    reload();
    emit colorChanged();
}

QByteArray IconGlyph::tintedSvg(const QString &name, const QColor &color)
{
    QFile file(QStringLiteral(":/korvana/icons/") + name + QStringLiteral(".svg"));
    // An empty name or an icon missing from the resources gives an empty array, which reload
    // treats as not found.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    // Every currentColor in the file becomes the colour's #rrggbb form, which carries no alpha.
    svg.replace("currentColor", rgb);
    if (color.alpha() < 255) {
        // QtSvg takes the alpha of a colour from opacity attributes, not from the colour itself.
        svg.replace("<svg", "<svg opacity=\"" + QByteArray::number(color.alphaF(), 'f', 3) + "\"");
    }
    return svg;
}

void IconGlyph::reload()
{
    const bool wasValid = m_renderer.isValid();
    const QByteArray svg = tintedSvg(m_name, m_color);
    if (svg.isEmpty()) {
        if (!m_name.isEmpty())
            qCWarning(lcKitIcons) << "No embedded icon named" << m_name;
        m_renderer.load(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    } else {
        m_renderer.load(svg);
    }
    // validChanged fires only when the renderer's validity flips between loads.
    if (wasValid != m_renderer.isValid())
        emit validChanged();
    update();
}

void IconGlyph::paint(QPainter *painter)
{
    // An empty name draws nothing even though the empty SVG may load as valid.
    if (!m_renderer.isValid() || m_name.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Square, centred: the set is drawn on a 24-unit grid.
    const qreal side = qMin(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    m_renderer.render(painter, box);
}

} // namespace korvana::kit
