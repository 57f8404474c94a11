#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace korvana::kit {

// A soft drop shadow of a rounded rectangle. The item is larger than the shape it shadows by
// `blur` on every side; the shape is its rectangle inset by `blur` and moved down by `offsetY`.
// Qt 6.4 has no MultiEffect, so the shadow is blurred here, once per size or setting.
class Elevation : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit Elevation(QQuickItem *parent = nullptr);

    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void changed();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void invalidate();

    qreal m_blur = 0;
    qreal m_offsetY = 0;
    qreal m_radius = 0;
    QColor m_color = Qt::black;
    QImage m_cache;
};

} // namespace korvana::kit
