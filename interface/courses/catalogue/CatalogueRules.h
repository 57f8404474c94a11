#pragma once

// The catalogue screen's rules: the title, the category chips, the price and status filter chips, the
// admin's hidden-course toggle, the grid's filters, when to load the next page, and a course card's
// status badge and offer ribbon.

#include "CourseQueries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace korvana::courses {

constexpr int CATALOGUE_LOAD_AHEAD = 400; // units before the end of the content

enum class FilterChip { All, Premium, Free, ComingSoon };

struct CatalogueFilterState {
    QString priceFilter = QStringLiteral("all"); // "all", "free", "paid"
    QString statusFilter = QStringLiteral("all"); // "all", "coming_soon"
    bool showHidden = false;

    bool operator==(const CatalogueFilterState &) const = default;
};

// The chip shown active: "Coming Soon", else "Premium", else "Free", else "All".
FilterChip activeFilterChip(const CatalogueFilterState &state);
// Pressing a chip: the active one resets both filters; another resets both and sets its own.
CatalogueFilterState pressFilterChip(const CatalogueFilterState &state, FilterChip chip);
QString filterChipLabel(FilterChip chip);
// "Admin: Show Hidden" while off, "Admin: Hidden Only" while on.
QString hiddenToggleLabel(bool showHidden);

// "My Learning" while "My Courses" is selected, otherwise "Discover Courses".
QString catalogueTitle(bool myCoursesSelected);

// The chips after "All" and "My Courses": one per top-level category in tree order, labelled with its
// `short_code`, else its name in the language: [{id, label}].
QJsonArray categoryChips(const QJsonArray &categoryTree, const QString &language);

// The grid's filters for the selection: all categories (null) or one top-level category; a category
// listing takes in its sub-categories on the service. Hidden-only applies for admins only.
CourseFilters catalogueFilters(const QJsonValue &categoryId, const CatalogueFilterState &state, bool isAdmin);

// Whether to fetch the next page: the bottom of the view within 400 units of the end, a next page, and
// none being fetched.
bool shouldLoadNextPage(double contentY, double viewHeight, double contentHeight, bool hasNextPage, bool fetching);

// `CourseStatusOverlay`, first match wins: "Enrolled", "COMING SOON", "FREE", "PREMIUM".
QString courseStatusBadge(bool enrolled, bool comingSoon, bool free);
// The "OFFER" ribbon: only for a paid course the user has not enrolled in, not coming soon, with a live
// promotion.
bool showOfferRibbon(bool free, bool enrolled, bool comingSoon, bool promotionFlag);

// The grid's cards from the loaded pages (flattened, in order): id, title and subtitle in the language
// (English, then any non-empty text as fallbacks), imageUrl, statusBadge and showOffer, judged with the
// enrolled-courses list (rows with an `id`) and the promotion flags (course id → bool).
QJsonArray catalogueCards(
    const QJsonArray &courses, const QJsonArray &enrolled, const QJsonObject &promotionFlags, const QString &language);

} // namespace korvana::courses
