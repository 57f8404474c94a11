/*
 * Declares a QML item showing one formula: tex, fontSize and colour go in, each change redrawing
 * it; ready, failed and depth come out and all share the readyChanged signal. While a drawing is
 * pending both ready and failed are false. m_renderer holds the loaded SVG, and m_waiting holds
 * the engine connection only while a drawing is awaited.
 */
#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSvgRenderer>

// One formula drawn from MathJax's SVG with QtSvg. Empty (and not ready) until the engine has
// converted it; never blocks the interface thread.
class MathSvgImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tex READ tex WRITE setTex NOTIFY texChanged)
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(bool failed READ isFailed NOTIFY readyChanged)
    // Pixels of the drawing below the baseline.
    Q_PROPERTY(qreal depth READ depth NOTIFY readyChanged)
public:
    explicit MathSvgImage(QQuickItem *parent = nullptr);

    QString tex() const { return m_tex; }
    void setTex(const QString &tex);
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isReady() const { return m_ready; }
    bool isFailed() const { return m_failed; }
    qreal depth() const { return m_depth; }

    void paint(QPainter *painter) override;

signals:
    void texChanged();
    void fontSizeChanged();
    void colorChanged();
    void readyChanged();

protected:
    void componentComplete() override;

private:
    void refresh();
    void onConverted(const QString &tex);

    QString m_tex;
    // Used until QML sets fontSize.
    qreal m_fontSize = 17;
    QColor m_color = QColor(0x1f, 0x29, 0x37);
    bool m_ready = false;
    bool m_failed = false;
    qreal m_depth = 0;
    QSvgRenderer m_renderer;
    // Connection to the engine's converted signal while a drawing is pending; empty otherwise.
    QMetaObject::Connection m_waiting;
};
