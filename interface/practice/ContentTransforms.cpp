/*
 * Exposes the question-text helpers to QML as one process-wide singleton whose methods mostly
 * forward to free functions and convert their results into QVariant maps and lists. inlineItems
 * flattens a segment's tokens into the text, space, break and maths items that a wrapping row
 * places. trailingOverhang measures how far a word's ink reaches past its advance. The mathReady
 * property follows the maths engine, whose start QML requests through startMathEngine.
 */
#include "ContentTransforms.h"

#include "LinkRule.h"
#include "MarkdownDocument.h"
#include "MathEngine.h"
#include "TextTransforms.h"

#include <QDesktopServices>
#include <QTextLayout>
#include <QUrl>

using namespace korvana::practice;

ContentTransforms::ContentTransforms(QObject *parent)
    : QObject(parent)
{
    // Re-emits the engine's ready signal as mathReadyChanged, so QML bindings on mathReady are
    // evaluated again.
    connect(&MathEngine::instance(), &MathEngine::ready, this, &ContentTransforms::mathReadyChanged);
}

ContentTransforms *ContentTransforms::instance()
{
    // Built on first use and never deleted; create() hands this same object to every QML engine.
    static ContentTransforms *self = new ContentTransforms;
    return self;
}

ContentTransforms *ContentTransforms::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the shared instance during garbage collection.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool ContentTransforms::mathReady() const
{
    return MathEngine::instance().isReady();
}

QString ContentTransforms::extractDisplayText(const QString &text) const
{
    return korvana::practice::extractDisplayText(text);
}

QString ContentTransforms::preProcessMarkdown(const QString &text) const
{
    return korvana::practice::preProcessMarkdown(text);
}

QVariantList ContentTransforms::parseContent(const QString &text) const
{
    return parsedContentToVariant(getCachedParsedContent(text));
}

QVariantList ContentTransforms::markdownBlocks(
    const QString &text, const QString &codeBackground, const QString &linkColor) const
{
    MarkdownStyle style;
    // An empty argument keeps MarkdownStyle's default colour.
    if (!codeBackground.isEmpty())
        style.codeBackground = codeBackground;
    if (!linkColor.isEmpty())
        style.linkColor = linkColor;
    return markdownToBlocks(text, style);
}

QVariantMap ContentTransforms::mathPlan(const QString &tex, bool display, double baseSize) const
{
    return mathPlanToVariant(planMath(tex, display, baseSize));
}

QVariantList ContentTransforms::inlineItems(const QVariantList &tokens, double baseSize) const
{
    QVariantList items;
    auto item = [](const char *kind, const char *key, const QString &value) {
        return QVariantMap { { QStringLiteral("kind"), QLatin1String(kind) }, { QLatin1String(key), value } };
    };
    for (const QVariant &v : tokens) {
        const QVariantMap token = v.toMap();
        const QString value = token.value(QStringLiteral("value")).toString();
        if (token.value(QStringLiteral("kind")).toString() == QLatin1String("math")) {
            const MathPlan plan = planMath(value.trimmed(), false, baseSize);
            // Inline maths planned as a Row is split into its parts: text parts become "mathtext"
            // items and maths parts "math" items. Any other mode stays one "math" item with the
            // trimmed source.
            if (plan.mode != MathPlan::Row) {
                items.append(item("math", "tex", value.trimmed()));
                continue;
            }
            for (const MathPart &part : plan.parts)
                items.append(part.kind == MathPart::Text ? item("mathtext", "value", part.value)
                                                         : item("math", "tex", part.value));
            continue;
        }
        // A white-space token holding newlines becomes one break item per newline: " \n\n " gives
        // two breaks.
        if (value.trimmed().isEmpty() && value.contains(u'\n')) {
            for (int i = 0, n = int(value.count(u'\n')); i < n; ++i)
                items.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("break") } });
            continue;
        }
        // A run of white space is one word gap of the font, and a place to wrap.
        if (value.trimmed().isEmpty()) {
            items.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("space") } });
            continue;
        }
        items.append(item("text", "value", value));
    }
    return items;
}

qreal ContentTransforms::trailingOverhang(const QString &text, const QFont &font) const
{
    // Empty text has no overhang, and no layout is built.
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Setting the column count to the text length keeps the whole word on this one line, so the
    // difference measures the full word.
    line.setNumColumns(int(text.size()));
    // Ink width minus advance; a word whose ink ends inside its advance gives a negative value,
    // clamped to 0 below.
    const qreal overhang = line.naturalTextWidth() - line.horizontalAdvance();
    layout.endLayout();
    return std::max<qreal>(0, overhang);
}

bool ContentTransforms::openLink(const QString &url) const
{
    // A URL that isExternalLink rejects is not opened and gives false; an accepted one is trimmed
    // and parsed in tolerant mode.
    if (!korvana::isExternalLink(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::TolerantMode));
}

void ContentTransforms::startMathEngine(QQuickWindow *window) const
{
    // With a window, the engine waits for that window's first frame; without one it starts at
    // once.
    if (window)
        MathEngine::instance().startAfterFirstFrame(window);
    else
        MathEngine::instance().start();
}
