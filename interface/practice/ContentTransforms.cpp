#include "ContentTransforms.h"

#include "MarkdownDocument.h"
#include "MathEngine.h"
#include "TextTransforms.h"

#include <QDesktopServices>
#include <QUrl>

using namespace korvana::practice;

ContentTransforms::ContentTransforms(QObject *parent)
    : QObject(parent)
{
    connect(&MathEngine::instance(), &MathEngine::ready, this, &ContentTransforms::mathReadyChanged);
}

ContentTransforms *ContentTransforms::instance()
{
    static ContentTransforms *self = new ContentTransforms;
    return self;
}

ContentTransforms *ContentTransforms::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ContentTransforms::setAppLanguage(const QString &language)
{
    if (language == m_appLanguage)
        return;
    m_appLanguage = language;
    emit appLanguageChanged();
}

bool ContentTransforms::mathReady() const
{
    return MathEngine::instance().isReady();
}

QString ContentTransforms::resolveText(const QVariant &content, const QString &language) const
{
    if (content.metaType().id() == QMetaType::QString)
        return content.toString();
    QVariantMap map = content.toMap();
    if (map.isEmpty() && content.canConvert<QJSValue>())
        map = content.value<QJSValue>().toVariant().toMap();
    const QString lang = language.isEmpty() ? m_appLanguage : language;
    const QString wanted = map.value(lang).toString();
    if (!wanted.isEmpty())
        return wanted;
    const QString english = map.value(QStringLiteral("en")).toString();
    if (!english.isEmpty())
        return english;
    for (const QVariant &v : std::as_const(map))
        if (!v.toString().isEmpty())
            return v.toString();
    return {};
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
            if (plan.mode != MathPlan::Row) {
                items.append(item("math", "tex", value.trimmed()));
                continue;
            }
            for (const MathPart &part : plan.parts)
                items.append(part.kind == MathPart::Text ? item("mathtext", "value", part.value)
                                                         : item("math", "tex", part.value));
            continue;
        }
        if (value.trimmed().isEmpty() && value.contains(u'\n')) {
            for (int i = 0, n = int(value.count(u'\n')); i < n; ++i)
                items.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("break") } });
            continue;
        }
        items.append(item("text", "value", value));
    }
    return items;
}

bool ContentTransforms::openLink(const QString &url) const
{
    // Content comes from the service: only web and mail addresses leave the application.
    if (!isOpenableLink(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url));
}

void ContentTransforms::startMathEngine(QQuickWindow *window) const
{
    if (window)
        MathEngine::instance().startAfterFirstFrame(window);
    else
        MathEngine::instance().start();
}
