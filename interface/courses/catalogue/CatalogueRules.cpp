/*
 * Maps the catalogue screen's filter state, category tree and course rows to the chip states,
 * labels, query filters and card objects the screen binds to. All functions are pure.
 * pressFilterChip and activeFilterChip share one priority, so pressing the chip shown as active
 * always clears it. catalogueCards combines the status badge and offer rules with localized titles
 * for each course.
 */
#include "CatalogueRules.h"

#include "CourseRecords.h"

#include <QSet>

namespace korvana::courses {

FilterChip activeFilterChip(const CatalogueFilterState &state)
{
    // Status is checked before price, so a state with price "paid" and status "coming_soon" shows
    // Coming Soon.
    if (state.statusFilter == QLatin1String("coming_soon"))
        return FilterChip::ComingSoon;
    if (state.priceFilter == QLatin1String("paid"))
        return FilterChip::Premium;
    if (state.priceFilter == QLatin1String("free"))
        return FilterChip::Free;
    return FilterChip::All;
}

CatalogueFilterState pressFilterChip(const CatalogueFilterState &state, FilterChip chip)
{
    // Copying the state keeps showHidden, and only the two filters are reset. Pressing the active
    // chip stops there, which toggles it off.
    CatalogueFilterState next = state;
    next.priceFilter = QStringLiteral("all");
    next.statusFilter = QStringLiteral("all");
    if (chip == activeFilterChip(state))
        return next;
    switch (chip) {
    case FilterChip::Premium:
        next.priceFilter = QStringLiteral("paid");
        break;
    case FilterChip::Free:
        next.priceFilter = QStringLiteral("free");
        break;
    case FilterChip::ComingSoon:
        next.statusFilter = QStringLiteral("coming_soon");
        break;
    case FilterChip::All:
        break;
    }
    return next;
}

QString filterChipLabel(FilterChip chip)
{
    switch (chip) {
    case FilterChip::Premium:
        return QStringLiteral("Premium");
    case FilterChip::Free:
        return QStringLiteral("Free");
    case FilterChip::ComingSoon:
        return QStringLiteral("Coming Soon");
    case FilterChip::All:
        break;
    }
    return QStringLiteral("All");
}

QString hiddenToggleLabel(bool showHidden)
{
    return QStringLiteral("Admin: ") + (showHidden ? QStringLiteral("Hidden Only") : QStringLiteral("Show Hidden"));
}

QString catalogueTitle(bool myCoursesSelected)
{
    return myCoursesSelected ? QStringLiteral("My Learning") : QStringLiteral("Discover Courses");
}

QJsonArray categoryChips(const QJsonArray &categoryTree, const QString &language)
{
    QJsonArray out;
    for (const QJsonValue &v : categoryTree) {
        const QJsonObject node = v.toObject();
        // The name falls back from the requested language to "en", then to the other of "en" and
        // "np". For language "en" the order is en, en, np.
        QString label = node.value(QLatin1String("short_code")).toString();
        if (label.isEmpty()) {
            const QJsonValue name = node.value(QLatin1String("category_name"));
            if (name.isObject()) {
                const QJsonObject o = name.toObject();
                const QString other = language == QLatin1String("np") ? QStringLiteral("en") : QStringLiteral("np");
                label = o.value(language).toString();
                if (label.isEmpty())
                    label = o.value(QLatin1String("en")).toString();
                if (label.isEmpty())
                    label = o.value(other).toString();
            } else {
                // A plain-string name is used as it is; any other value gives an empty label.
                label = name.toString();
            }
        }
        out.append(QJsonObject {
            { QStringLiteral("id"), node.value(QLatin1String("id")) }, { QStringLiteral("label"), label } });
    }
    return out;
}

CourseFilters catalogueFilters(const QJsonValue &categoryId, const CatalogueFilterState &state, bool isAdmin)
{
    CourseFilters f;
    // Undefined, as well as null, selects all categories.
    f.level1CategoryId = categoryId.isNull() || categoryId.isUndefined() ? QJsonValue(QJsonValue::Null) : categoryId;
    f.filterPrice = state.priceFilter;
    f.filterStatus = state.statusFilter;
    f.includeHidden = isAdmin && state.showHidden;
    return f;
}

bool shouldLoadNextPage(double contentY, double viewHeight, double contentHeight, bool hasNextPage, bool fetching)
{
    // Example: contentY 1000 and viewHeight 600 reach 1600, which is at least 1900 - 400. So a
    // page is requested if one exists and none is in flight.
    return hasNextPage && !fetching && contentY + viewHeight >= contentHeight - CATALOGUE_LOAD_AHEAD;
}

QString courseStatusBadge(bool enrolled, bool comingSoon, bool free)
{
    if (enrolled)
        return QStringLiteral("Enrolled");
    if (comingSoon)
        return QStringLiteral("COMING SOON");
    if (free)
        return QStringLiteral("FREE");
    return QStringLiteral("PREMIUM");
}

bool showOfferRibbon(bool free, bool enrolled, bool comingSoon, bool promotionFlag)
{
    return !free && !enrolled && !comingSoon && promotionFlag;
}

namespace {

QString localized(const QJsonValue &text, const QString &language)
{
    if (!text.isObject())
        return text.toString();
    const QJsonObject o = text.toObject();
    // Texts made only of whitespace are skipped. After the language and English, the first
    // non-empty value in the object's key order is used. A non-object value is returned through
    // toString.
    for (const QString &key : { language, QStringLiteral("en") }) {
        const QString v = o.value(key).toString();
        if (!v.trimmed().isEmpty())
            return v;
    }
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!it.value().toString().trimmed().isEmpty())
            return it.value().toString();
    }
    return {};
}

} // namespace

QJsonArray catalogueCards(
    const QJsonArray &courses, const QJsonArray &enrolled, const QJsonObject &promotionFlags, const QString &language)
{
    QSet<QString> enrolledIds;
    // The set holds idText of each enrolled row's id, the same form used below to look up each
    // course and its promotion flag.
    for (const QJsonValue &e : enrolled)
        enrolledIds.insert(idText(e.toObject().value(QLatin1String("id"))));
    QJsonArray out;
    for (const QJsonValue &v : courses) {
        const CourseSummary c = CourseSummary::fromJson(v.toObject());
        const QString id = idText(c.id);
        const bool isEnrolled = enrolledIds.contains(id);
        const bool free = c.isFree();
        out.append(QJsonObject {
            { QStringLiteral("id"), c.id },
            { QStringLiteral("title"), localized(c.title, language) },
            { QStringLiteral("subtitle"), localized(c.sub_title, language) },
            { QStringLiteral("imageUrl"), c.image_url },
            { QStringLiteral("statusBadge"), courseStatusBadge(isEnrolled, c.is_coming_soon, free) },
            { QStringLiteral("showOffer"),
                showOfferRibbon(free, isEnrolled, c.is_coming_soon, promotionFlags.value(id).toBool(false)) },
        });
    }
    return out;
}

} // namespace korvana::courses
