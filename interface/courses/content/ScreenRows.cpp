/*
 * The course hierarchy JSON is turned into flat QVariantMap rows ready for display. hierarchyRows
 * and courseMapRows walk the nodes recursively and depth-first, so each child row follows its
 * parent directly and depth or indent carries the nesting. moduleScreen indexes every node of the
 * course, finds the module, and builds its header and lesson rows with chips, counts and actions,
 * plus footer neighbours and past-question figures. lessonOverview picks the practice sections for
 * a lesson from its four counts and the requested form, and builds their navigation paths with
 * practicePath and subjectivePath.
 */
#include "ScreenRows.h"

#include "CourseRecords.h"
#include "Hierarchy.h"
#include "Localized.h"

#include <QUrl>
#include <QUrlQuery>

namespace korvana::courses::content {

namespace {

QString title(const QJsonObject &n, const QString &language)
{
    return frame::selectTranslation(n.value(QLatin1String("title")), language);
}

int meta(const QJsonObject &n, QLatin1String field)
{
    // A missing meta object or field gives 0.
    return n.value(QLatin1String("meta")).toObject().value(field).toInt();
}

// Rows are emitted in pre-order, with the given depth per level.
void addRows(const QJsonArray &nodes, int depth, const QSet<QString> &expanded, const QString &language, bool pastMode,
    const QHash<QString, int> &pastCounts, QVariantList &out)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QJsonObject n = nodes.at(i).toObject();
        const QString mode = getHierarchyRenderMode(n);
        // A hidden node is dropped together with its whole subtree.
        if (mode == QLatin1String("hidden"))
            continue;
        const QString id = nodeId(n);
        // Ids missing from pastCounts count 0.
        const int count = pastCounts.value(id);
        // In past mode a node without past questions is skipped, along with everything below it.
        if (pastMode && count == 0)
            continue;
        const bool open = expanded.contains(id);
        // The index comes from the position among all siblings, including skipped ones. If the
        // first sibling is hidden, the next visible one still shows formatIndex(2). In past mode
        // the meta text is left blank.
        out << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("kind"), mode },
            { QStringLiteral("depth"), depth }, { QStringLiteral("title"), title(n, language) },
            { QStringLiteral("icon"), getNodeIcon(n.value(QLatin1String("type")).toString()) },
            { QStringLiteral("index"), formatIndex(i + 1) },
            { QStringLiteral("meta"), pastMode ? QString() : getMetaString(n) },
            { QStringLiteral("locked"), !n.value(QLatin1String("is_accessible")).toBool() },
            { QStringLiteral("expanded"), open }, { QStringLiteral("count"), count },
            { QStringLiteral("strength"), countBadgeStrength(count) } };
        // Only expanded accordion nodes contribute child rows; nodes in any other mode never do.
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
    // An absent neighbour gives an empty map.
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
    // Top-level nodes start at depth 0.
    addRows(topLevel, 0, expanded, language, pastMode, pastCounts, out);
    return out;
}

QString rowAction(const LessonCounts &c, bool pastMode)
{
    if (pastMode)
        return QStringLiteral("none");
    // Each positive count adds 1. Notes 1 alone gives "note", but notes 2 alone gives "sheet".
    // Subjective 3 alone gives "subjective". Notes 1 with questions 4 gives 2 kinds, so "sheet".
    // All zero also gives "sheet".
    const int kinds = (c.questions > 0) + (c.notes > 0) + (c.past > 0) + (c.subjective > 0);
    if (kinds == 1 && c.subjective > 0)
        return QStringLiteral("subjective");
    if (kinds == 1 && c.notes == 1)
        return QStringLiteral("note");
    return QStringLiteral("sheet");
}

QString lessonVideoId(const QJsonObject &lesson)
{
    // The video id is read from resource.youtube_video_id, and is empty when missing.
    auto videoOf = [](const QJsonObject &n) {
        return n.value(QLatin1String("resource")).toObject().value(QLatin1String("youtube_video_id")).toString();
    };
    // A lesson that is itself a video uses its own id. Otherwise the first direct VIDEO child is
    // used; deeper descendants are not searched.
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
        // In past mode the only chip is "Old Questions". It is enabled when the lesson is locked
        // or has past questions, and accented only when unlocked.
        out << chip(QStringLiteral("past"), QStringLiteral("Old Questions"), c.past, locked || c.past > 0, !locked);
        return out;
    }
    bool hasVideo = lesson.value(QLatin1String("type")).toString() == QLatin1String("VIDEO");
    // Like lessonVideoId, this checks the lesson itself and its direct children only.
    for (const QJsonValue &v : childrenOf(lesson))
        hasVideo = hasVideo || v.toObject().value(QLatin1String("type")).toString() == QLatin1String("VIDEO");
    if (hasVideo) // without a film there is nothing to open
        out << chip(
            QStringLiteral("watch"), QStringLiteral("Watch"), -1, locked || !lessonVideoId(lesson).isEmpty(), !locked);
    // The remaining chips appear in a fixed order (notes, quiz, old questions, subjective), each
    // only when its count is positive. They are always enabled and lose their accent when locked.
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
    // Every node of the course is indexed by id through a recursive walk. A later node with a
    // repeated id replaces the earlier one.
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
    // An unknown module id yields a map holding only found = false.
    if (!flat.contains(moduleId)) {
        screen.insert(QStringLiteral("found"), false);
        return screen;
    }
    const QJsonObject module = flat.value(moduleId);
    const CourseNavigation nav = useCourseNavigation(top, moduleId);
    const QJsonObject perLessonPast = pastCounts.value(QLatin1String("stats_per_lesson")).toObject();
    const QJsonObject perLessonSubjective = subjectiveCounts.value(QLatin1String("stats_per_lesson")).toObject();
    // Past and subjective counts are computed over the module's subtree alone, passed as a
    // one-element array.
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
        // Fields go in the order notes, questions, past, subjective. Notes and questions come from
        // the node's meta, the other two from the computed maps.
        LessonCounts c { meta(r.node, QLatin1String("notes_count")), meta(r.node, QLatin1String("questions_count")),
            pastByNode.value(id), subjectiveByNode.value(id).total };
        const QVariantList chips = lessonChips(r.node, c, pastMode, subjectiveLoading);
        // A lesson without chips shows a placeholder while subjective counts load, and "coming
        // soon" otherwise. In past mode, lessons without past questions are dimmed.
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
    // The module's own total is read from the same map, keyed by the module id.
    const int pastCount = pastByNode.value(moduleId);
    const int notes = int(modulePastQuestionNotes(module, pastNotes).size());
    // The footer shows when either neighbour exists. The past block shows in past mode, or when
    // the module has past questions or past-question notes.
    screen = QVariantMap { { QStringLiteral("found"), true }, { QStringLiteral("number"), nav.number() },
        { QStringLiteral("title"), title(module, language) }, { QStringLiteral("rows"), rows },
        { QStringLiteral("previous"), neighbour(nav.previous, language, false) },
        { QStringLiteral("next"), neighbour(nav.next, language, true) },
        { QStringLiteral("footerVisible"), bool(nav.previous) || bool(nav.next) },
        { QStringLiteral("pastCount"), pastCount }, { QStringLiteral("pastNotes"), notes },
        { QStringLiteral("showPastBlock"), pastMode || pastCount > 0 || notes > 0 } };
    return screen;
}

namespace {

QString withQuery(const QString &path, const QList<std::pair<QString, QString>> &items)
{
    QUrlQuery q;
    for (const auto &[key, value] : items) {
        // Empty values are left out of the query entirely.
        if (!value.isEmpty())
            q.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    }
    // "?" is always appended, so a path whose values are all empty ends in "?".
    return path + QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
}

} // namespace

namespace {

void addMapRows(const QJsonArray &nodes, int depth, const QString &current, const QString &language, QVariantList &out)
{
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        const QString type = n.value(QLatin1String("type")).toString();
        // BOOK and UNIT nodes are headings, and their children are always listed whatever the
        // expansion state. Other nodes are entries, and their children are not listed.
        const bool heading = type == QLatin1String("BOOK") || type == QLatin1String("UNIT");
        const QString id = nodeId(n);
        // Only an entry can be marked current, and indentation is 12 per depth level.
        out << QVariantMap { { QStringLiteral("id"), id },
            { QStringLiteral("kind"), heading ? QStringLiteral("heading") : QStringLiteral("entry") },
            { QStringLiteral("depth"), depth }, { QStringLiteral("indent"), 12 * depth },
            { QStringLiteral("title"), title(n, language) }, { QStringLiteral("icon"), getNodeIcon(type) },
            { QStringLiteral("current"), !heading && id == current },
            { QStringLiteral("locked"), !n.value(QLatin1String("is_accessible")).toBool() } };
        if (heading)
            addMapRows(childrenOf(n), depth + 1, current, language, out);
    }
}

} // namespace

QVariantList courseMapRows(const QJsonArray &topLevel, const QString &currentModuleId, const QString &language)
{
    QVariantList out;
    addMapRows(topLevel, 0, currentModuleId, language, out);
    return out;
}

QString practicePath(const QString &screen, const LessonTarget &t, bool past)
{
    // isPastQuestion=true is added only for past practice; otherwise its empty value drops it. For
    // example, practicePath("/mcq", t, true) carries lessonId, title, courseId and isPastQuestion.
    return withQuery(screen,
        { { QStringLiteral("lessonId"), t.lessonEntityId }, { QStringLiteral("title"), t.title },
            { QStringLiteral("courseId"), t.courseId },
            { QStringLiteral("isPastQuestion"), past ? QStringLiteral("true") : QString() } });
}

QString subjectivePath(const LessonTarget &t)
{
    // The course and module ids fill the path itself; the lesson ids and title go in the query.
    return withQuery(QStringLiteral("/courses/%1/modules/%2/subjectives").arg(t.courseId, t.moduleId),
        { { QStringLiteral("lessonId"), t.lessonEntityId }, { QStringLiteral("lessonNodeId"), t.lessonNodeId },
            { QStringLiteral("title"), t.title } });
}

QVariantMap lessonOverview(
    const LessonCounts &c, QString form, bool pastMode, const LessonTarget &t, const QString &language)
{
    // Only "np" selects the Nepali strings; every other language gets English.
    const bool np = language == QLatin1String("np");
    const auto tr = [np](const char *en, const char *ne) { return np ? QString::fromUtf8(ne) : QString::fromUtf8(en); };
    // Past mode overrides whatever form was requested.
    if (pastMode)
        form = QStringLiteral("past");
    // When all four counts are zero, the result is the coming-soon message with no sections,
    // whatever the form.
    if (c.questions == 0 && c.subjective == 0 && c.notes == 0 && c.past == 0) {
        return { { QStringLiteral("comingSoon"), true }, { QStringLiteral("sections"), QVariantList {} },
            { QStringLiteral("title"), tr("Content Coming Soon", "सामग्री छिट्टै आउँदैछ") },
            { QStringLiteral("message"),
                tr("We are working on adding content to this lesson.", "हामी यो पाठमा सामग्री थप्दैछौँ।") } };
    }
    const auto entry = [](const QString &kind, const QString &title, const QString &caption, const QString &path) {
        return QVariantMap { { QStringLiteral("kind"), kind }, { QStringLiteral("title"), title },
            { QStringLiteral("caption"), caption }, { QStringLiteral("path"), path } };
    };
    const auto section
        = [](const QString &kind, const QString &title, const QString &badge, const QVariantList &entries) {
              return QVariantMap { { QStringLiteral("kind"), kind }, { QStringLiteral("title"), title },
                  { QStringLiteral("badge"), badge }, { QStringLiteral("entries"), entries } };
          };
    const auto badge
        = [&](int n) { return np ? QStringLiteral("%1 प्रश्न").arg(n) : QStringLiteral("%1 QUESTIONS").arg(n); };
    const QString mcq = QStringLiteral("/mcq");
    const QString read = QStringLiteral("/mcq/read-mode");
    const QString flash = QStringLiteral("/mcq/flash-card");
    QVariantList sections;
    // The past section shows unless the form is "quiz", and the quiz section shows unless it is
    // "past". For example, form "past" with questions 5 and past 3 gives only the past section. An
    // unrecognised form shows both but neither of the full-only sections.
    if (c.past > 0 && form != QLatin1String("quiz")) {
        sections << section(QStringLiteral("past"), tr("Past Exam Collection", "विगतका परीक्षाको सङ्ग्रह"), badge(c.past),
            { entry(QStringLiteral("practice"), tr("Practice Past Questions", "विगतका प्रश्नको अभ्यास"),
                  tr("Practice only the past exam questions.", "विगतका परीक्षाका प्रश्न मात्र अभ्यास गर्नुहोस्।"),
                  practicePath(mcq, t, true)),
                entry(QStringLiteral("read"), tr("Read Past Questions", "विगतका प्रश्न पढ्नुहोस्"),
                    tr("Study past exam papers and answers.", "विगतका प्रश्नपत्र र उत्तर अध्ययन गर्नुहोस्।"),
                    practicePath(read, t, true)) });
    }
    if (c.questions > 0 && form != QLatin1String("past")) {
        sections << section(QStringLiteral("quiz"), tr("Practice & Review", "अभ्यास र पुनरावलोकन"), badge(c.questions),
            { entry(QStringLiteral("practice"), tr("Practice Quiz", "अभ्यास क्विज"),
                  tr("Test your knowledge with a scored quiz.", "अङ्क आउने क्विजले आफ्नो ज्ञान जाँच्नुहोस्।"),
                  practicePath(mcq, t, false)),
                entry(QStringLiteral("read"), tr("Read Mode", "पढ्ने मोड"),
                    tr("Study questions and answers like a book.", "प्रश्न र उत्तर किताबझैँ पढ्नुहोस्।"),
                    practicePath(read, t, false)),
                entry(QStringLiteral("flash"), tr("Flash Cards", "फ्ल्यास कार्ड"),
                    tr("Flip cards to memorize concepts.", "अवधारणा सम्झन कार्ड पल्टाउनुहोस्।"),
                    practicePath(flash, t, false)) });
    }
    // Subjective and notes sections appear only for the "full" form.
    if (c.subjective > 0 && form == QLatin1String("full")) {
        sections << section(QStringLiteral("subjective"), tr("Guided Answers", "निर्देशित उत्तर"), QString(),
            { entry(QStringLiteral("subjective"), tr("Subjective Questions", "विषयगत प्रश्न"),
                tr("Read long-form theory questions.", "लामा सैद्धान्तिक प्रश्न पढ्नुहोस्।"), subjectivePath(t)) });
    }
    if (c.notes > 0 && form == QLatin1String("full"))
        sections << section(QStringLiteral("notes"), tr("Study Notes", "अध्ययन नोट"), QString(), {});
    return { { QStringLiteral("comingSoon"), false }, { QStringLiteral("sections"), sections } };
}

} // namespace korvana::courses::content
