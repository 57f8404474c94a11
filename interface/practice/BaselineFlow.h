#pragma once

#include <QQuickItem>

// Lays its children out left to right, wrapping at its width, each line aligned on the
// children's baselines. A child with a true "block" property takes a whole line at full width;
// one with a true "lineBreak" property ends the line.
class BaselineFlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(bool centered READ centered WRITE setCentered NOTIFY centeredChanged)
public:
    explicit BaselineFlow(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal s);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal s);
    bool centered() const { return m_centered; }
    void setCentered(bool c);

signals:
    void spacingChanged();
    void lineSpacingChanged();
    void centeredChanged();

private slots:
    void requestLayout()
    {
        if (!m_laying)
            polish();
    }

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void watch(QQuickItem *child);

    qreal m_spacing = 2;
    qreal m_lineSpacing = 0;
    bool m_centered = false;
    bool m_laying = false;
};
