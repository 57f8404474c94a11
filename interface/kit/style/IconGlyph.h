#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>

namespace korvana::kit {

// One icon of the embedded set (:/korvana/icons/<name>.svg), drawn in `color`. The set strokes in
// `currentColor`, which is replaced by the requested colour before the SVG is parsed, so icons follow
// the palette without a colour-overlay effect.
class IconGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
public:
    explicit IconGlyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool valid() const { return m_renderer.isValid(); }

    void paint(QPainter *painter) override;

    // The SVG text of an embedded icon with its `currentColor` replaced, or empty when unknown.
    static QByteArray tintedSvg(const QString &name, const QColor &color);

signals:
    void nameChanged();
    void colorChanged();
    void validChanged();

private:
    void reload();

    QString m_name;
    QColor m_color = Qt::black;
    QSvgRenderer m_renderer;
};

} // namespace korvana::kit
