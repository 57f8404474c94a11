/*
 * Turns raw service rows into normalised course, category, enrollment and stats records, then back
 * into the JSON kept in the query cache. Loose column values pass through shared helpers: boolOf
 * accepts only real booleans, numberOf reads numbers or numeric text, embeddedObject unwraps
 * list-shaped embeds, idText compares ids as text and parseTimestamp reads service timestamps as
 * UTC. buildCategoryTree nests the flat category rows by parent id and order.
 */
#include "CourseRecords.h"

#include "SupabaseClient.h"

#include <algorithm>

namespace korvana::courses {

namespace {

bool boolOf(const QJsonValue &v)
{
    // Only a JSON true counts; the string "true", the number 1 and missing values all give false.
    return v.isBool() && v.toBool();
}

double numberOf(const QJsonValue &v)
{
    // Numbers pass through and numeric text such as "12.5" gives 12.5; anything else, including
    // unreadable text or null, gives 0.
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

} // namespace

QString getPublicImageUrl(const QString &path)
{
    // An empty path returns an empty string without calling storage, and the toJson methods then
    // write null.
    if (path.isEmpty())
        return {};
    return supabase().storage().from(QStringLiteral("kor-vana")).getPublicUrl(path);
}

std::optional<QDateTime> parseTimestamp(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    QString text = value.toString();
    // The service writes "2026-03-05 10:00:00+00" in some answers; make it ISO.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // A trailing two-digit offset such as +00 or -05 gets :00 appended, giving +00:00. An offset
    // already written as +00:00 has a colon third from the end and is left alone. The T check
    // keeps date-only text, whose last three characters look like an offset, from being changed.
    if (text.size() >= 3
        && (text.at(text.size() - 3) == QLatin1Char('+') || text.at(text.size() - 3) == QLatin1Char('-'))
        && text.indexOf(QLatin1Char('T')) > 0)
        text += QStringLiteral(":00");
    // Parsing tries the form with milliseconds first, then plain ISO, and the result is converted
    // to UTC so later comparisons share one zone.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toUTC();
}

QJsonObject embeddedObject(const QJsonValue &value)
{
    if (value.isArray())
        return value.toArray().isEmpty() ? QJsonObject() : value.toArray().first().toObject();
    return value.toObject();
}

QString idText(const QJsonValue &id)
{
    // Numbers become integer text, so 42.0 gives "42" and matches the string "42"; null and
    // booleans give an empty string.
    if (id.isDouble())
        return QString::number(id.toInteger());
    return id.toString();
}

CategoryNode CategoryNode::fromJson(const QJsonObject &row)
{
    CategoryNode n;
    n.id = row.value(QLatin1String("id"));
    n.parent_id = row.value(QLatin1String("parent_id"));
    if (n.parent_id.isUndefined())
        n.parent_id = QJsonValue(QJsonValue::Null);
    n.category_name = row.value(QLatin1String("category_name"));
    n.description = row.value(QLatin1String("description"));
    n.image_url = getPublicImageUrl(row.value(QLatin1String("image_path")).toString());
    const QJsonValue order = row.value(QLatin1String("order"));
    // A missing or non-numeric order becomes 999, so the category sorts after the numbered ones.
    n.order = order.isDouble() ? order.toInt() : 999;
    n.short_code = row.value(QLatin1String("short_code")).toString();
    return n;
}

QJsonObject CategoryNode::toJson() const
{
    QJsonObject o {
        { QStringLiteral("id"), id },
        { QStringLiteral("parent_id"), parent_id },
        { QStringLiteral("category_name"), category_name },
        { QStringLiteral("description"), description.isUndefined() ? QJsonValue(QJsonValue::Null) : description },
        { QStringLiteral("image_url"), image_url.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image_url) },
        { QStringLiteral("order"), order },
        { QStringLiteral("short_code"), short_code.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(short_code) },
    };
    if (!children.isEmpty())
        o.insert(QStringLiteral("children"), categoryTreeJson(children));
    return o;
}

QList<CategoryNode> buildCategoryTree(const QJsonArray &rows)
{
    QList<CategoryNode> all;
    for (const QJsonValue &r : rows)
        all << CategoryNode::fromJson(r.toObject());
    // childrenOf scans the whole list at each level. Roots are nodes with a null parent_id, and
    // children match their parent's id as text. A node whose parent_id names no row is never
    // reached and drops out of the tree.
    std::function<QList<CategoryNode>(const QJsonValue &)> childrenOf = [&](const QJsonValue &parent) {
        QList<CategoryNode> out;
        for (const CategoryNode &n : all) {
            const bool match = parent.isNull() ? n.parent_id.isNull()
                                               : (!n.parent_id.isNull() && idText(n.parent_id) == idText(parent));
            if (match)
                out << n;
        }
        // The stable sort keeps the service's row order among nodes with equal order.
        std::stable_sort(
            out.begin(), out.end(), [](const CategoryNode &a, const CategoryNode &b) { return a.order < b.order; });
        for (CategoryNode &n : out)
            n.children = childrenOf(n.id);
        return out;
    };
    return childrenOf(QJsonValue(QJsonValue::Null));
}

QJsonArray categoryTreeJson(const QList<CategoryNode> &tree)
{
    QJsonArray out;
    for (const CategoryNode &n : tree)
        out.append(n.toJson());
    return out;
}

bool CourseSummary::isFree() const
{
    // A delivered is_free decides the answer on its own, even when the price is 0 or absent.
    if (isFreeColumn.has_value())
        return *isFreeColumn;
    // Without is_free, a missing price or a price of 0 means free, including the text "0"; a
    // non-numeric price text also reads as 0.
    return !priceColumn.has_value() || *priceColumn == 0;
}

CourseSummary CourseSummary::fromJson(const QJsonObject &row)
{
    CourseSummary c;
    // The whole row is kept so that toJson can pass through columns this struct does not model.
    c.raw = row;
    c.id = row.value(QLatin1String("id"));
    c.title = row.value(QLatin1String("title"));
    c.sub_title = row.value(QLatin1String("sub_title"));
    c.tags = row.value(QLatin1String("tags"));
    c.category = row.value(QLatin1String("category_data")).toObject();
    c.image_url = getPublicImageUrl(row.value(QLatin1String("image_path")).toString());
    const QJsonValue isFree = row.value(QLatin1String("is_free"));
    if (isFree.isBool())
        c.isFreeColumn = isFree.toBool();
    c.is_free = boolOf(isFree);
    c.is_coming_soon = boolOf(row.value(QLatin1String("is_coming_soon")));
    c.user_has_voted = boolOf(row.value(QLatin1String("user_has_voted")));
    const QJsonValue price = row.value(QLatin1String("price"));
    // priceColumn records whether a price was delivered at all, which isFree needs; price itself
    // falls back to 0 either way.
    if (price.isDouble() || price.isString())
        c.priceColumn = numberOf(price);
    c.price = numberOf(price);
    c.original_price = numberOf(row.value(QLatin1String("original_price")));
    c.vote_count = numberOf(row.value(QLatin1String("vote_count")));
    return c;
}

QJsonObject CourseSummary::toJson() const
{
    // The output starts from the raw row: category_data is renamed to category, image_path is
    // replaced by its public URL, and the normalised fields overwrite their raw columns.
    QJsonObject o = raw;
    o.remove(QStringLiteral("category_data"));
    o.remove(QStringLiteral("image_path"));
    o.insert(QStringLiteral("category"), category);
    o.insert(QStringLiteral("image_url"), image_url.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image_url));
    o.insert(QStringLiteral("is_free"), is_free);
    o.insert(QStringLiteral("is_coming_soon"), is_coming_soon);
    o.insert(QStringLiteral("user_has_voted"), user_has_voted);
    o.insert(QStringLiteral("price"), price);
    o.insert(QStringLiteral("original_price"), original_price);
    o.insert(QStringLiteral("vote_count"), vote_count);
    return o;
}

ComingSoonCourse ComingSoonCourse::fromJson(const QJsonObject &row)
{
    ComingSoonCourse c;
    c.id = row.value(QLatin1String("id"));
    c.title = row.value(QLatin1String("title"));
    c.vote_count = numberOf(row.value(QLatin1String("vote_count")));
    c.user_has_voted = boolOf(row.value(QLatin1String("user_has_voted")));
    return c;
}

QJsonObject ComingSoonCourse::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("vote_count"), vote_count }, { QStringLiteral("user_has_voted"), user_has_voted } };
}

EnrolledCourse EnrolledCourse::fromJson(const QJsonObject &course)
{
    EnrolledCourse c;
    c.id = course.value(QLatin1String("id"));
    c.title = course.value(QLatin1String("title"));
    c.sub_title = course.value(QLatin1String("sub_title"));
    c.tags = course.value(QLatin1String("tags"));
    c.image_url = getPublicImageUrl(course.value(QLatin1String("image_path")).toString());
    return c;
}

QJsonObject EnrolledCourse::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("sub_title"), sub_title }, { QStringLiteral("tags"), tags },
        { QStringLiteral("image_url"), image_url.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image_url) } };
}

EnrollmentRecord EnrollmentRecord::fromJson(const QJsonObject &row)
{
    EnrollmentRecord e;
    e.id = row.value(QLatin1String("id"));
    // A missing or unreadable timestamp leaves the optional empty.
    e.enrollment_date = parseTimestamp(row.value(QLatin1String("enrollment_date")));
    e.expiry_date = parseTimestamp(row.value(QLatin1String("expiry_date")));
    e.is_active = boolOf(row.value(QLatin1String("is_active")));
    e.course = embeddedObject(row.value(QLatin1String("course")));
    return e;
}

QList<EnrollmentRecord> EnrollmentRecord::listFromJson(const QJsonValue &rows)
{
    QList<EnrollmentRecord> out;
    // Input that is not an array yields an empty list.
    for (const QJsonValue &r : rows.toArray())
        out << fromJson(r.toObject());
    return out;
}

CourseStats CourseStats::fromJson(const QJsonValue &value)
{
    // The stats may arrive as a list of one row, from which embeddedObject takes the first
    // element; missing counts read as 0.
    const QJsonObject o = embeddedObject(value);
    CourseStats s;
    s.videos = numberOf(o.value(QLatin1String("videos")));
    s.notes = numberOf(o.value(QLatin1String("notes")));
    s.questions = numberOf(o.value(QLatin1String("questions")));
    return s;
}

QJsonObject CourseStats::toJson() const
{
    return { { QStringLiteral("videos"), videos }, { QStringLiteral("notes"), notes },
        { QStringLiteral("questions"), questions } };
}

} // namespace korvana::courses
