#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantList>

// One inline segment of question text: runs of words and inline formulas, wrapping at its width,
// each line aligned on its items' baselines. Text is laid out here with the font's own shaping and
// drawn as one text item per run and line, so a line of words costs one item, not one per word; a
// formula is an item of `formulaDelegate` (reused when the segment changes). A formula whose `block`
// property is true takes a whole line at full width.
//
// `items` is ContentTransforms.inlineItems(): {kind: "text"|"space"|"break"|"mathtext", value} and
// {kind: "math", tex}. "mathtext" is text inside maths, drawn at `mathTextSize`.
class InlineTextFlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(qreal mathTextSize READ mathTextSize WRITE setMathTextSize NOTIFY mathTextSizeChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    // A plain Text with a fixed line height; the flow sets its text, font, colour and line height.
    Q_PROPERTY(QQmlComponent *textDelegate READ textDelegate WRITE setTextDelegate NOTIFY textDelegateChanged)
    // Gets its TeX through its "tex" property and `formulaProperties` (colour, sizes) set on it.
    Q_PROPERTY(
        QQmlComponent *formulaDelegate READ formulaDelegate WRITE setFormulaDelegate NOTIFY formulaDelegateChanged)
    Q_PROPERTY(
        QVariantMap formulaProperties READ formulaProperties WRITE setFormulaProperties NOTIFY formulaPropertiesChanged)
    // Text items and formulas shown, for tests.
    Q_PROPERTY(int textItemCount READ textItemCount NOTIFY laidOut)
public:
    explicit InlineTextFlow(QQuickItem *parent = nullptr);

    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    qreal mathTextSize() const { return m_mathTextSize; }
    void setMathTextSize(qreal size);
    qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal h);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c);
    QQmlComponent *textDelegate() const { return m_textDelegate; }
    void setTextDelegate(QQmlComponent *c);
    QQmlComponent *formulaDelegate() const { return m_formulaDelegate; }
    void setFormulaDelegate(QQmlComponent *c);
    QVariantMap formulaProperties() const { return m_formulaProperties; }
    void setFormulaProperties(const QVariantMap &p);
    int textItemCount() const { return m_usedTexts; }

    // Where the lines break a run of text in a row `width` wide whose current line is already `indent`
    // filled: [start, length) pieces of `text`, each on a new line after the first (and the first too
    // when its first word does not fit after the indent).
    struct Piece {
        int start = 0;
        int length = 0;
        qreal x = 0; // within the row
        qreal width = 0; // advance, trailing white space included on a run's last line
        bool endsLine = false; // the line before it ends first
    };
    static QList<Piece> breakRun(const QString &text, const QFont &font, qreal indent, qreal width);

signals:
    void itemsChanged();
    void fontChanged();
    void mathTextSizeChanged();
    void lineHeightChanged();
    void textColorChanged();
    void textDelegateChanged();
    void formulaDelegateChanged();
    void formulaPropertiesChanged();
    void laidOut();

private slots:
    void requestLayout();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Run {
        enum Kind { Text, MathText, Formula, Break };
        Kind kind = Text;
        QString value;
    };

    void rebuild();
    QQuickItem *takeText();
    QQuickItem *create(QQmlComponent *component, const QVariantMap &initial);
    void watchFormula(QQuickItem *formula);

    QVariantList m_items;
    QList<Run> m_runs;
    QFont m_font;
    qreal m_mathTextSize = 0;
    qreal m_lineHeight = 0;
    QColor m_textColor = Qt::black;
    QPointer<QQmlComponent> m_textDelegate;
    QPointer<QQmlComponent> m_formulaDelegate;
    QVariantMap m_formulaProperties;
    QList<QQuickItem *> m_texts; // pool, the first m_usedTexts shown
    int m_usedTexts = 0;
    QList<QQuickItem *> m_formulas; // one per formula run, in order; extra ones hidden for reuse
    bool m_laying = false;
};
