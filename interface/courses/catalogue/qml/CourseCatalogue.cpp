/*
 * Backs the QML catalogue screen. CourseCatalogue owns four queries (category tree, enrolled
 * courses, paged courses and promotion flags) and derives every bound value from them and from its
 * selection and filter state. Any query change, selection change or filter change emits changed,
 * which also pushes freshly built cards into CatalogueCardModel. A courses update first re-keys
 * the promotion-flags query to the loaded course ids, so flags follow pagination. Filter, category
 * and admin changes rebuild the courses query options.
 */
#include "CourseCatalogue.h"

#include "CourseQueries.h"
#include "Query.h"

#include <QJsonArray>

using namespace korvana;
using namespace korvana::courses;

namespace {

const FilterChip kChips[] = { FilterChip::All, FilterChip::Premium, FilterChip::Free, FilterChip::ComingSoon };

QJsonArray arrayOf(const Query *q)
{
    return q->json().toArray();
}

const QList<QByteArray> kRoles = { "cardId", "title", "subtitle", "imageUrl", "statusBadge", "showOffer" };

QString cardId(const QVariant &card)
{
    return card.toMap().value(QStringLiteral("id")).toString();
}

} // namespace

int CatalogueCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant CatalogueCardModel::data(const QModelIndex &index, int role) const
{
    // Roles are numbered from Qt::UserRole in kRoles order. Role 0 reads the card's "id" key, the
    // last role is returned as a bool, and the rest are returned as strings.
    const int r = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_cards.size() || r < 0 || r >= kRoles.size())
        return {};
    const QVariantMap card = m_cards.at(index.row()).toMap();
    if (r == 0)
        return cardId(card);
    const QVariant v = card.value(QString::fromLatin1(kRoles.at(r)));
    return r == kRoles.size() - 1 ? QVariant(v.toBool()) : QVariant(v.toString());
}

QHash<int, QByteArray> CatalogueCardModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < kRoles.size(); ++i)
        names.insert(Qt::UserRole + i, kRoles.at(i));
    return names;
}

void CatalogueCardModel::update(const QVariantList &cards)
{
    // Rows are kept only when the new list is at least as long and begins with the same card ids.
    // In that case changed cards emit dataChanged and extra cards are inserted. Example: [a,b] to
    // [a,b,c] inserts row 2, while [a,b] to [b,c] or to [a] resets the model.
    const qsizetype kept = std::min(m_cards.size(), cards.size());
    bool sameStart = cards.size() >= m_cards.size();
    for (qsizetype i = 0; sameStart && i < kept; ++i)
        sameStart = cardId(m_cards.at(i)) == cardId(cards.at(i));
    if (!sameStart) {
        beginResetModel();
        m_cards = cards;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < kept; ++i) {
        if (m_cards.at(i) != cards.at(i)) {
            m_cards[i] = cards.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (cards.size() > kept) {
        beginInsertRows({}, int(kept), int(cards.size() - 1));
        // After the loop above, the first kept entries already match cards, so assigning the whole
        // list only adds the new rows.
        m_cards = cards;
        endInsertRows();
    }
}

CourseCatalogue::CourseCatalogue(QObject *parent)
    : QObject(parent)
    , m_categories(new Query(categoryHierarchyQuery(), this))
    , m_enrolled(new Query(enrolledCoursesQuery(), this))
    , m_courses(new Query(coursesQuery(catalogueFilters(QJsonValue::Null, m_filters, false)), this))
    , m_flags(new Query(promotionFlagsQuery({}), this))
    , m_cardModel(new CatalogueCardModel(this))
{
    connect(this, &CourseCatalogue::changed, this, [this] { m_cardModel->update(cards()); });
    for (Query *q : { m_categories, m_enrolled, m_flags })
        connect(q, &Query::changed, this, &CourseCatalogue::changed);
    // Flags are re-keyed before changed is emitted, so cards are rebuilt against the flags query
    // for the current ids.
    connect(m_courses, &Query::changed, this, [this] {
        followPromotionFlags();
        emit changed();
    });
}

void CourseCatalogue::setIsAdmin(bool admin)
{
    if (m_isAdmin == admin)
        return;
    m_isAdmin = admin;
    followFilters();
}

QString CourseCatalogue::title() const
{
    return catalogueTitle(m_selection == QLatin1String("mine"));
}

QVariantList CourseCatalogue::categoryChips() const
{
    return courses::categoryChips(arrayOf(m_categories), m_language).toVariantList();
}

bool CourseCatalogue::categoriesLoading() const
{
    return m_categories->isPending();
}

QString CourseCatalogue::activeFilter() const
{
    return filterChipLabel(activeFilterChip(m_filters));
}

QStringList CourseCatalogue::filterLabels() const
{
    QStringList out;
    for (FilterChip c : kChips)
        out << filterChipLabel(c);
    return out;
}

QString CourseCatalogue::hiddenToggleLabel() const
{
    return courses::hiddenToggleLabel(m_filters.showHidden);
}

QJsonArray CourseCatalogue::loadedCourses() const
{
    QJsonArray out;
    for (const QJsonValue &page : m_courses->json().toObject().value(QLatin1String("pages")).toArray())
        for (const QJsonValue &c : page.toArray())
            out.append(c);
    return out;
}

QVariantList CourseCatalogue::cards() const
{
    const bool mine = m_selection == QLatin1String("mine");
    const QJsonArray enrolled = arrayOf(m_enrolled);
    return catalogueCards(mine ? enrolled : loadedCourses(), enrolled, m_flags->json().toObject(), m_language)
        .toVariantList();
}

QString CourseCatalogue::status() const
{
    // The mine selection depends only on the enrolled query. Placeholder data counts as loaded,
    // giving ready or empty instead of loading.
    const Query *q = m_selection == QLatin1String("mine") ? m_enrolled : m_courses;
    if (q->isSuccess() || q->isPlaceholderData())
        return cards().isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
    return q->isError() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString CourseCatalogue::emptyText() const
{
    return m_selection == QLatin1String("mine") ? QStringLiteral("You haven't enrolled in any courses yet.")
                                                : QStringLiteral("No courses found.");
}

bool CourseCatalogue::fetchingNextPage() const
{
    return m_selection != QLatin1String("mine") && m_courses->isFetchingNextPage();
}

void CourseCatalogue::selectAll()
{
    m_selection = QStringLiteral("all");
    m_categoryId = QJsonValue::Null;
    followFilters();
}

void CourseCatalogue::selectMyCourses()
{
    // Choosing My Courses leaves the courses query and the category untouched; the cards switch to
    // the enrolled list.
    m_selection = QStringLiteral("mine");
    emit changed();
}

void CourseCatalogue::selectCategory(const QVariant &id)
{
    m_selection = QStringLiteral("category");
    m_categoryId = QJsonValue::fromVariant(id);
    followFilters();
}

void CourseCatalogue::pressFilter(const QString &label)
{
    for (FilterChip c : kChips) {
        if (filterChipLabel(c) == label) {
            m_filters = pressFilterChip(m_filters, c);
            followFilters();
            return;
        }
    }
}

void CourseCatalogue::toggleHidden()
{
    if (!m_isAdmin)
        return;
    m_filters.showHidden = !m_filters.showHidden;
    followFilters();
}

void CourseCatalogue::viewMoved(double contentY, double viewHeight, double contentHeight)
{
    if (m_selection == QLatin1String("mine"))
        return;
    // Paging applies only to the courses query, so scrolling in the mine selection does nothing.
    if (shouldLoadNextPage(
            contentY, viewHeight, contentHeight, m_courses->hasNextPage(), m_courses->isFetchingNextPage()))
        m_courses->fetchNextPage();
}

void CourseCatalogue::retry()
{
    (m_selection == QLatin1String("mine") ? m_enrolled : m_courses)->refetch();
    // The query behind the current grid is always refetched, while the category chips are
    // refetched only after an error.
    if (m_categories->isError())
        m_categories->refetch();
}

void CourseCatalogue::followFilters()
{
    m_courses->setOptions(coursesQuery(catalogueFilters(m_categoryId, m_filters, m_isAdmin)));
    emit changed();
}

void CourseCatalogue::followPromotionFlags()
{
    QJsonArray ids;
    for (const QJsonValue &c : loadedCourses())
        ids.append(c.toObject().value(QLatin1String("id")));
    const QueryOptions options = promotionFlagsQuery(ids);
    // Because keys are compared, a courses update that brings the same ids leaves the flags query
    // untouched.
    if (options.key != m_flags->options().key)
        m_flags->setOptions(options);
}
