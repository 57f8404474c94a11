#include "ScreenRows.h"

#include "CourseRecords.h"
#include "Hierarchy.h"
#include "Localized.h"

namespace korvana::courses::content {

namespace {

QString title(const QJsonObject &n, const QString &language)
{
    return frame::selectTranslation(n.value(QLatin1String("title")), language);
}

int meta(const QJsonObject &n, QLatin1String field)
{
    return n.value(QLatin1String("meta")).toObject().value(field).toInt();
}

void addRows(const QJsonArray &nodes, int depth, const QSet<QString> &expanded, const QString &language, bool pastMode,
    const QHash<QString, int> &pastCounts, QVariantList &out)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QJsonObject n = nodes.at(i).toObject();
        const QString mode = getHierarchyRenderMode(n);
        if (mode == QLatin1String("hidden"))
            continue;
        const QString id = nodeId(n);
        const int count = pastCounts.value(id);
        if (pastMode && count == 0)
            continue;
        const bool open = expanded.contains(id);
        out << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("kind"), mode },
            { QStringLiteral("depth"), depth }, { QStringLiteral("title"), title(n, language) },
            { QStringLiteral("icon"), getNodeIcon(n.value(QLatin1String("type")).toString()) },
            { QStringLiteral("index"), formatIndex(i + 1) },
            { QStringLiteral("meta"), pastMode ? QString() : getMetaString(n) },
            { QStringLiteral("locked"), !n.value(QLatin1String("is_accessible")).toBool() },
            { QStringLiteral("expanded"), open }, { QStringLiteral("count"), count },
            { QStringLiteral("strength"), countBadgeStrength(count) } };
        if (mode == QLatin1String("accordion") && open)
            addRows(childrenOf(n), depth + 1, expanded, language, pastMode, pastCounts, out);
    }
}

QVariantMap chip(const QString &kind, const QString &label, int count, bool enabled, bool accent)
{
    return QVariantMap { { QStringLiteral("kind"), kind }, { QStringLiteral("label"), label },
        { QStringLiteral("count"), count }, { QStringLiteral("enabled"), enabled },
        { QStringLiteral("accent"), accent } };
}

QVariantMap neighbour(const std::optional<QJsonObject> &n, const QString &language, bool forward)
{
    if (!n)
        return {};
    return QVariantMap { { QStringLiteral("id"), nodeId(*n) }, { QStringLiteral("title"), title(*n, language) },
        { QStringLiteral("caption"),
            (forward ? QStringLiteral("Next ") : QStringLiteral("Previous ")) + neighbourKind(*n) } };
}

} // namespace

QVariantList hierarchyRows(const QJsonArray &topLevel, const QSet<QString> &expanded, const QString &language,
    bool pastMode, const QHash<QString, int> &pastCounts)
{
    QVariantList out;
    addRows(topLevel, 0, expanded, language, pastMode, pastCounts, out);
    return out;
}

QString rowAction(const LessonCounts &c, bool pastMode)
{
    if (pastMode)
        return QStringLiteral("none");
    const int kinds = (c.questions > 0) + (c.notes > 0) + (c.past > 0) + (c.subjective > 0);
    if (kinds == 1 && c.subjective > 0)
        return QStringLiteral("subjective");
    if (kinds == 1 && c.notes == 1)
        return QStringLiteral("note");
    return QStringLiteral("sheet");
}

QString lessonVideoId(const QJsonObject &lesson)
{
    auto videoOf = [](const QJsonObject &n) {
        return n.value(QLatin1String("resource")).toObject().value(QLatin1String("youtube_video_id")).toString();
    };
    if (lesson.value(QLatin1String("type")).toString() == QLatin1String("VIDEO"))
        return videoOf(lesson);
    for (const QJsonValue &v : childrenOf(lesson)) {
        if (v.toObject().value(QLatin1String("type")).toString() == QLatin1String("VIDEO"))
            return videoOf(v.toObject());
    }
    return {};
}

QVariantList lessonChips(const QJsonObject &lesson, const LessonCounts &c, bool pastMode, bool subjectiveLoading)
{
    const bool locked = !lesson.value(QLatin1String("is_accessible")).toBool();
    QVariantList out;
    if (pastMode) {
        out << chip(QStringLiteral("past"), QStringLiteral("Old Questions"), c.past, locked || c.past > 0, !locked);
        return out;
    }
    bool hasVideo = lesson.value(QLatin1String("type")).toString() == QLatin1String("VIDEO");
    for (const QJsonValue &v : childrenOf(lesson))
        hasVideo = hasVideo || v.toObject().value(QLatin1String("type")).toString() == QLatin1String("VIDEO");
    if (hasVideo) // without a film there is nothing to open
        out << chip(
            QStringLiteral("watch"), QStringLiteral("Watch"), -1, locked || !lessonVideoId(lesson).isEmpty(), !locked);
    if (c.notes > 0)
        out << chip(QStringLiteral("notes"), QStringLiteral("Notes"), c.notes, true, !locked);
    if (c.questions > 0)
        out << chip(QStringLiteral("quiz"), QStringLiteral("Quiz"), c.questions, true, !locked);
    if (c.past > 0)
        out << chip(QStringLiteral("past"), QStringLiteral("Old Questions"), c.past, true, !locked);
    if (c.subjective > 0)
        out << chip(QStringLiteral("subjective"), QStringLiteral("Subjective Qs"), c.subjective, true, !locked);
    Q_UNUSED(subjectiveLoading)
    return out;
}

QVariantMap moduleScreen(const QJsonObject &course, const QString &moduleId, const QJsonObject &pastCounts,
    const QJsonObject &subjectiveCounts, const QJsonArray &pastNotes, const QString &language, bool pastMode,
    bool subjectiveLoading)
{
    const QJsonArray top = course.value(QLatin1String("children")).toArray();
    const QHash<QString, QJsonObject> flat = [&] {
        QHash<QString, QJsonObject> out;
        std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &nodes) {
            for (const QJsonValue &v : nodes) {
                out.insert(nodeId(v.toObject()), v.toObject());
                walk(childrenOf(v.toObject()));
            }
        };
        walk(top);
        return out;
    }();
    QVariantMap screen;
    if (!flat.contains(moduleId)) {
        screen.insert(QStringLiteral("found"), false);
        return screen;
    }
    const QJsonObject module = flat.value(moduleId);
    const CourseNavigation nav = useCourseNavigation(top, moduleId);
    const QJsonObject perLessonPast = pastCounts.value(QLatin1String("stats_per_lesson")).toObject();
    const QJsonObject perLessonSubjective = subjectiveCounts.value(QLatin1String("stats_per_lesson")).toObject();
    const QHash<QString, int> pastByNode = computeNodeCounts(QJsonArray { module }, perLessonPast);
    const auto subjectiveByNode = computeSubjectiveNodeCounts(QJsonArray { module }, perLessonSubjective);

    QVariantList rows;
    for (const ModuleRow &r : flattenModuleNode(module)) {
        const QString id = nodeId(r.node);
        if (r.kind == ModuleRow::Header) {
            rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("header") }, { QStringLiteral("id"), id },
                { QStringLiteral("label"), r.label(title(r.node, language)) }, { QStringLiteral("level"), r.level },
                { QStringLiteral("emphasised"), r.level == 1 }, { QStringLiteral("indent"), 12 * (r.level - 1) } };
            continue;
        }
        LessonCounts c { meta(r.node, QLatin1String("notes_count")), meta(r.node, QLatin1String("questions_count")),
            pastByNode.value(id), subjectiveByNode.value(id).total };
        const QVariantList chips = lessonChips(r.node, c, pastMode, subjectiveLoading);
        rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("lesson") }, { QStringLiteral("id"), id },
            { QStringLiteral("label"), title(r.node, language) }, { QStringLiteral("level"), r.level },
            { QStringLiteral("locked"), !r.node.value(QLatin1String("is_accessible")).toBool() },
            { QStringLiteral("dimmed"), pastMode && c.past == 0 }, { QStringLiteral("action"), rowAction(c, pastMode) },
            { QStringLiteral("chips"), chips }, { QStringLiteral("comingSoon"), chips.isEmpty() && !subjectiveLoading },
            { QStringLiteral("placeholder"), chips.isEmpty() && subjectiveLoading },
            { QStringLiteral("entityId"), lessonEntityId(r.node) },
            { QStringLiteral("videoId"), lessonVideoId(r.node) },
            { QStringLiteral("counts"),
                QVariantMap { { QStringLiteral("notes"), c.notes }, { QStringLiteral("questions"), c.questions },
                    { QStringLiteral("past"), c.past }, { QStringLiteral("subjective"), c.subjective } } } };
    }
    const int pastCount = pastByNode.value(moduleId);
    const int notes = int(modulePastQuestionNotes(module, pastNotes).size());
    screen = QVariantMap { { QStringLiteral("found"), true }, { QStringLiteral("number"), nav.number() },
        { QStringLiteral("title"), title(module, language) }, { QStringLiteral("rows"), rows },
        { QStringLiteral("previous"), neighbour(nav.previous, language, false) },
        { QStringLiteral("next"), neighbour(nav.next, language, true) },
        { QStringLiteral("footerVisible"), bool(nav.previous) || bool(nav.next) },
        { QStringLiteral("pastCount"), pastCount }, { QStringLiteral("pastNotes"), notes },
        { QStringLiteral("showPastBlock"), pastMode || pastCount > 0 || notes > 0 } };
    return screen;
}

} // namespace korvana::courses::content
