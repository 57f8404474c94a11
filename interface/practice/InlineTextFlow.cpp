/*
 * Lays out a list of text, space, break and formula items as wrapped lines inside a QML item,
 * drawing nothing itself. Setters that change which runs exist (items, formula delegate) call
 * rebuild, which merges items into runs and matches each formula run to a pooled formula item;
 * setters that change only placement call requestLayout, which schedules a polish. updatePolish
 * walks the runs, takes text items from a pool in order, places pieces from breakRun and formulas
 * on lines aligned by baseline, hides leftovers and sets the implicit size. m_laying blocks polish
 * requests raised while a layout is running.
 */
#include "InlineTextFlow.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// QTextLine widths are fixed-point: keep "unbounded" finite.
constexpr qreal kUnbounded = 1e6;

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

InlineTextFlow::InlineTextFlow(QQuickItem *parent)
    : QQuickItem(parent)
{
    // The flow paints nothing; its child text and formula items do all the drawing.
    setFlag(ItemHasContents, false);
}

void InlineTextFlow::setItems(const QVariantList &items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
    // New items can change the number of formula runs, so the runs and formula items are rebuilt,
    // not only re-placed.
    rebuild();
}

void InlineTextFlow::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    emit fontChanged();
    requestLayout();
}

void InlineTextFlow::setMathTextSize(qreal size)
{
    if (qFuzzyCompare(size, m_mathTextSize))
        return;
    m_mathTextSize = size;
    emit mathTextSizeChanged();
    requestLayout();
}

void InlineTextFlow::setLineHeight(qreal h)
{
    if (qFuzzyCompare(h, m_lineHeight))
        return;
    m_lineHeight = h;
    emit lineHeightChanged();
    requestLayout();
}

void InlineTextFlow::setTextColor(const QColor &c)
{
    if (c == m_textColor)
        return;
    m_textColor = c;
    emit textColorChanged();
    // Colour does not change geometry, so pooled items are recoloured in place without a relayout,
    // hidden ones included.
    for (QQuickItem *t : std::as_const(m_texts))
        t->setProperty("color", m_textColor);
}

void InlineTextFlow::setTextDelegate(QQmlComponent *c)
{
    if (c == m_textDelegate)
        return;
    // Items made by the old delegate are all dropped; the next layout refills the pool through
    // takeText with the new delegate.
    qDeleteAll(m_texts);
    m_texts.clear();
    m_usedTexts = 0;
    m_textDelegate = c;
    emit textDelegateChanged();
    requestLayout();
}

void InlineTextFlow::setFormulaDelegate(QQmlComponent *c)
{
    if (c == m_formulaDelegate)
        return;
    // Formula items are made in rebuild, not in layout, so rebuild must run to recreate them from
    // the new delegate.
    qDeleteAll(m_formulas);
    m_formulas.clear();
    m_formulaDelegate = c;
    emit formulaDelegateChanged();
    rebuild();
}

void InlineTextFlow::setFormulaProperties(const QVariantMap &p)
{
    if (p == m_formulaProperties)
        return;
    m_formulaProperties = p;
    emit formulaPropertiesChanged();
    // New formula items receive these as initial properties in rebuild; existing ones get each key
    // set by name, and a key the delegate does not declare becomes a dynamic property.
    for (QQuickItem *f : std::as_const(m_formulas))
        for (auto it = p.begin(); it != p.end(); ++it)
            f->setProperty(it.key().toUtf8().constData(), it.value());
}

void InlineTextFlow::componentComplete()
{
    QQuickItem::componentComplete();
    // rebuild does nothing before completion, so the first real build happens here, once every
    // property has its initial value.
    rebuild();
}

void InlineTextFlow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only width affects wrapping; a height change alone causes no relayout.
    if (newGeometry.width() != oldGeometry.width())
        requestLayout();
}

void InlineTextFlow::requestLayout()
{
    // Signals from watched formulas fired while updatePolish itself resizes them would otherwise
    // queue another polish; before completion no layout is wanted at all.
    if (!m_laying && isComponentComplete())
        polish();
}

QQuickItem *InlineTextFlow::create(QQmlComponent *component, const QVariantMap &initial)
{
    // Returns null when the delegate is unset or still loading or failed, and callers then skip
    // the item.
    if (!component || !component->isReady())
        return nullptr;
    // Falls back to this item's own context when the component has no creation context.
    QQmlContext *context = component->creationContext() ? component->creationContext() : qmlContext(this);
    QObject *object = component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        component->completeCreate();
        // An object that is not a QQuickItem cannot be placed, so its creation is finished and it
        // is deleted at once.
        delete object;
        return nullptr;
    }
    // C++ ownership stops the QML engine from collecting the item; the QObject parent deletes it
    // with the flow, and the parent item makes it visible inside the flow.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(this);
    if (!initial.isEmpty())
        component->setInitialProperties(item, initial);
    component->completeCreate();
    return item;
}

// Items to runs: words and their gaps become one run of text (a gap is one space of the font);
// each formula and each line break its own run. Formula items are kept and given their new TeX, so
// moving to the next question reuses them.
void InlineTextFlow::rebuild()
{
    if (!isComponentComplete())
        return;
    m_runs.clear();
    for (const QVariant &v : std::as_const(m_items)) {
        const QVariantMap item = v.toMap();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("math")) {
            m_runs.append({ Run::Formula, item.value(QStringLiteral("tex")).toString() });
        } else if (kind == QLatin1String("break")) {
            m_runs.append(Run { Run::Break, QString() });
        } else if (kind == QLatin1String("mathtext")) {
            m_runs.append({ Run::MathText, item.value(QStringLiteral("value")).toString() });
        } else {
            const QString value
                = kind == QLatin1String("space") ? QStringLiteral(" ") : item.value(QStringLiteral("value")).toString();
            // Adjacent text and space items merge into one run, so "a", space, "b" become the
            // single run "a b"; math text, formulas and breaks always stand alone.
            if (!m_runs.isEmpty() && m_runs.last().kind == Run::Text)
                m_runs.last().value += value;
            else
                m_runs.append({ Run::Text, value });
        }
    }
    // Counts formula runs given an item so far; the first formula runs reuse existing items in
    // order, later ones get new items.
    int formulas = 0;
    for (const Run &run : std::as_const(m_runs)) {
        if (run.kind != Run::Formula)
            continue;
        if (formulas < m_formulas.size()) {
            QQuickItem *f = m_formulas.at(formulas);
            f->setProperty("tex", run.value);
            f->setVisible(true);
        } else {
            QVariantMap initial = m_formulaProperties;
            initial.insert(QStringLiteral("tex"), run.value);
            QQuickItem *f = create(m_formulaDelegate, initial);
            // Without a usable delegate creation stops; the remaining formula runs have no item,
            // and updatePolish skips them.
            if (!f)
                break;
            watchFormula(f);
            m_formulas.append(f);
        }
        ++formulas;
    }
    // Surplus items are hidden and emptied, kept for a later question with more formulas.
    for (int i = formulas; i < m_formulas.size(); ++i) {
        m_formulas.at(i)->setVisible(false);
        m_formulas.at(i)->setProperty("tex", QString());
    }
    requestLayout();
}

void InlineTextFlow::watchFormula(QQuickItem *formula)
{
    // A formula's size and baseline can change after it is placed, for instance once its drawing
    // arrives, and each change needs a relayout.
    connect(formula, &QQuickItem::implicitWidthChanged, this, &InlineTextFlow::requestLayout);
    connect(formula, &QQuickItem::implicitHeightChanged, this, &InlineTextFlow::requestLayout);
    connect(formula, &QQuickItem::baselineOffsetChanged, this, &InlineTextFlow::requestLayout);
    connect(formula, &QQuickItem::heightChanged, this, &InlineTextFlow::requestLayout);
    // `block` is found by name because a delegate need not declare it; its notify signal is known
    // only at run time, so it is connected through the meta-object to the requestLayout slot.
    const int block = formula->metaObject()->indexOfProperty("block");
    if (block >= 0) {
        const QMetaProperty p = formula->metaObject()->property(block);
        if (p.hasNotifySignal())
            connect(
                formula, p.notifySignal(), this, metaObject()->method(metaObject()->indexOfMethod("requestLayout()")));
    }
}

// The pool is handed out from the start each layout, since updatePolish resets m_usedTexts to
// zero; a new item is made only when the pool runs out, and null is returned when none can be
// made.
QQuickItem *InlineTextFlow::takeText()
{
    if (m_usedTexts < m_texts.size())
        return m_texts.at(m_usedTexts++);
    QQuickItem *t = create(m_textDelegate, {});
    if (!t)
        return nullptr;
    m_texts.append(t);
    ++m_usedTexts;
    return t;
}

QList<InlineTextFlow::Piece> InlineTextFlow::breakRun(const QString &text, const QFont &font, qreal indent, qreal width)
{
    QList<Piece> out;
    // Clamped so an unsized row still gets a finite line width.
    const qreal full = std::min(width, kUnbounded);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As Qt Quick's text does for its default rendering, so widths here are the drawn widths.
    option.setUseDesignMetrics(true);

    // Lays out text from `start`, the first line `firstRoom` wide and the rest full width; returns
    // false when the first word cannot continue the current line, leaving `out` for the caller to
    // clear.
    auto layOut = [&](int start, qreal firstRoom, bool firstEndsPrevious) -> bool {
        const QString body = text.mid(start);
        // The first word and the blanks before it must fit on the line they continue.
        int firstWord = 0;
        while (firstWord < body.size() && isBlank(body.at(firstWord)))
            ++firstWord;
        while (firstWord < body.size() && !isBlank(body.at(firstWord)))
            ++firstWord;
        QTextLayout layout(body, font);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        bool first = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(first ? std::max<qreal>(firstRoom, 0) : full);
            // Only a first line narrower than the row may be refused; on a full-width line a word
            // longer than the row is split anywhere instead.
            if (first && firstRoom < full && line.textLength() < firstWord) {
                layout.endLayout();
                return false;
            }
            const bool last = line.textStart() + line.textLength() >= body.size();
            int length = line.textLength();
            // Blanks ending a wrapped line are dropped from the piece, since the next piece starts
            // a new line.
            if (!last)
                while (length > 0 && isBlank(body.at(line.textStart() + length - 1)))
                    --length;
            Piece piece;
            piece.start = start + line.textStart();
            piece.length = length;
            // The first piece continues the current line at the indent, e.g. row 300, room 50
            // gives x 250.
            piece.x = first ? full - firstRoom : 0;
            // The last piece keeps its trailing blanks in its width so a following run starts
            // after them; wrapped lines use the ink width without them.
            piece.width = last ? line.horizontalAdvance() : line.naturalTextWidth();
            piece.endsLine = first && firstEndsPrevious;
            out.append(piece);
            first = false;
        }
        layout.endLayout();
        // Every piece after the first starts a new line.
        for (int i = 1; i < out.size(); ++i)
            out[i].endsLine = true;
        return true;
    };

    auto trimmedStart = [&] {
        int s = 0;
        while (s < text.size() && isBlank(text.at(s)))
            ++s;
        return s;
    };
    // With the indent at or past the row width there is no room, so the text goes straight to a
    // new line.
    if (indent > 0 && indent < full) {
        // Example: row 300, indent 250, text " world wide". If " world" does not fit in 50, layOut
        // fails, `out` is cleared and the retry lays "world wide" from its first letter on a new
        // line with endsLine set.
        if (layOut(0, full - indent, false))
            return out;
        out.clear();
    }
    const int start = trimmedStart();
    // Text of blanks only yields no pieces when it begins a line, so no blank item opens a line.
    if (start >= text.size())
        return {};
    layOut(start, full, indent > 0);
    return out;
}

void InlineTextFlow::updatePolish()
{
    m_laying = true;
    // An unsized flow lays out with near-unbounded room, so it sets its own natural width.
    const qreal available = width() > 0 ? width() : kUnbounded;
    QFont mathFont = m_font;
    if (m_mathTextSize > 0)
        mathFont.setPixelSize(qRound(m_mathTextSize));

    struct Placed {
        QQuickItem *item;
        qreal base;
    };
    QList<Placed> line;
    // x is the pen on the current line, y the top of the current line, natural the widest line,
    // and lastLineHeight the height an empty line takes.
    qreal x = 0, y = 0, natural = 0, lastLineHeight = m_lineHeight;
    m_usedTexts = 0;

    // An item without a baseline sits on the line with its bottom edge.
    auto baseOf = [](QQuickItem *item) { return item->baselineOffset() > 0 ? item->baselineOffset() : item->height(); };
    // Aligns every item of the line on one baseline. Example: text base 14, height 18 and formula
    // base 20, height 26 give ascent 20 and descent 6; the text goes to y + 6, the formula to y,
    // and the line is 26 tall.
    auto finishLine = [&] {
        if (line.isEmpty())
            return;
        qreal ascent = 0, descent = 0;
        for (const Placed &p : std::as_const(line)) {
            ascent = std::max(ascent, p.base);
            descent = std::max(descent, p.item->height() - p.base);
        }
        for (const Placed &p : std::as_const(line))
            p.item->setY(y + ascent - p.base);
        y += ascent + descent;
        lastLineHeight = ascent + descent;
        natural = std::max(natural, x);
        line.clear();
        x = 0;
    };

    int formula = 0;
    QQuickItem *afterBlock = nullptr; // the block formula just placed, until something follows it
    for (const Run &run : std::as_const(m_runs)) {
        switch (run.kind) {
        case Run::Break:
            afterBlock = nullptr;
            // A break on an empty line adds a blank line as tall as the previous line, or as
            // lineHeight before any line.
            if (line.isEmpty())
                y += lastLineHeight;
            finishLine();
            break;
        case Run::Formula: {
            if (formula >= m_formulas.size())
                break;
            QQuickItem *f = m_formulas.at(formula++);
            afterBlock = nullptr;
            // A block formula ends the current line, takes the whole row and is remembered so
            // punctuation written right after it can join it.
            if (f->property("block").toBool()) {
                finishLine();
                f->setX(0);
                f->setY(y);
                f->setWidth(width() > 0 ? width() : f->implicitWidth());
                y += f->height();
                natural = std::max(natural, f->implicitWidth());
                afterBlock = f;
                break;
            }
            // A formula that reports no implicit width yet keeps its current width.
            const qreal w = f->implicitWidth() > 0 ? f->implicitWidth() : f->width();
            if (f->width() != w)
                f->setWidth(w);
            // The half-pixel slack absorbs rounding; a formula is never wrapped off an empty line,
            // so one wider than the row stands alone.
            if (!line.isEmpty() && x + w > available + 0.5)
                finishLine();
            f->setX(x);
            line.append({ f, baseOf(f) });
            x += w;
            break;
        }
        case Run::Text:
        case Run::MathText: {
            const QFont &font = run.kind == Run::MathText ? mathFont : m_font;
            QString value = run.value;
            // Punctuation written right after a block formula sits beside it, on its baseline.
            if (QQuickItem *f = std::exchange(afterBlock, nullptr); f && !value.isEmpty() && !isBlank(value.at(0))) {
                qsizetype end = 0;
                while (end < value.size() && !isBlank(value.at(end)))
                    ++end;
                const QString glued = value.left(end);
                const qreal right = f->property("blockContentRight").toReal();
                QTextLayout measure(glued, font);
                QTextOption option;
                option.setUseDesignMetrics(true);
                measure.setTextOption(option);
                measure.beginLayout();
                const qreal w = measure.createLine().horizontalAdvance();
                measure.endLayout();
                // Glued only when the formula reports where its content ends, the text fits after
                // it, and every glued character is punctuation or a Devanagari danda or double
                // danda.
                if (right > 0 && right + w <= available + 0.5 && std::all_of(glued.begin(), glued.end(), [](QChar c) {
                        return c.isPunct() || c == u'\u0964' || c == u'\u0965';
                    })) {
                    if (QQuickItem *t = takeText()) {
                        t->setProperty("font", font);
                        t->setProperty("color", m_textColor);
                        if (m_lineHeight > 0)
                            t->setProperty("lineHeight", m_lineHeight);
                        t->setProperty("text", glued);
                        t->setVisible(true);
                        t->setX(right);
                        // Its baseline meets the formula's blockBaseline; it is not added to a
                        // line, so it changes no line height, and it is removed from the text that
                        // flows on.
                        t->setY(f->y() + f->property("blockBaseline").toReal() - baseOf(t));
                        value = value.mid(end);
                    }
                }
            }
            // The indent is the pen position only while the current line already holds something.
            const QList<Piece> pieces = breakRun(value, font, line.isEmpty() ? 0 : x, available);
            for (const Piece &piece : pieces) {
                if (piece.endsLine)
                    finishLine();
                QQuickItem *t = takeText();
                if (!t)
                    break;
                t->setProperty("font", font);
                t->setProperty("color", m_textColor);
                if (m_lineHeight > 0)
                    t->setProperty("lineHeight", m_lineHeight);
                t->setProperty("text", value.mid(piece.start, piece.length));
                t->setVisible(true);
                t->setX(piece.x);
                line.append({ t, baseOf(t) });
                // For the first piece piece.x equals the old pen, so the pen moves on by the
                // piece's width.
                x = piece.x + piece.width;
            }
            break;
        }
        }
    }
    finishLine();
    // Unused pool items are hidden and emptied but kept for the next layout.
    for (int i = m_usedTexts; i < m_texts.size(); ++i) {
        m_texts.at(i)->setVisible(false);
        m_texts.at(i)->setProperty("text", QString());
    }
    // Width is the widest line or block formula; height is the total of all lines.
    setImplicitSize(natural, y);
    m_laying = false;
    emit laidOut();
}
