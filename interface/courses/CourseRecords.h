#pragma once

// Course, category and enrollment records as the service delivers them, normalised once. Records keep
// the service's field names; toJson() is the form kept in the query cache and handed to QML.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvana::courses {

// Public address of a file in the "kor-vana" bucket; null for an empty path.
QString getPublicImageUrl(const QString &path);
// A timestamp of the service ("2026-03-05T10:00:00+00:00"); nothing for null, empty or unreadable text.
std::optional<QDateTime> parseTimestamp(const QJsonValue &value);

struct CategoryNode {
    QJsonValue id;
    QJsonValue parent_id; // null for a top-level category
    QJsonValue category_name; // localised text
    QJsonValue description;
    QString image_url;
    int order = 999; // a missing order sorts last
    QString short_code;
    QList<CategoryNode> children;

    static CategoryNode fromJson(const QJsonObject &row);
    QJsonObject toJson() const; // `children` only when there is at least one
};
// The tree: nodes without parent in ascending `order` (missing 999), each with its children by the same rule.
QList<CategoryNode> buildCategoryTree(const QJsonArray &rows);
QJsonArray categoryTreeJson(const QList<CategoryNode> &tree);

struct CourseSummary {
    QJsonObject raw; // every column of the row, normalised fields replaced
    QJsonValue id;
    QJsonValue title;
    QJsonValue sub_title;
    QJsonValue tags;
    QJsonObject category;
    QString image_url;
    std::optional<bool> isFreeColumn; // as delivered; the free rule needs to know it was absent
    bool is_free = false;
    bool is_coming_soon = false;
    bool user_has_voted = false;
    std::optional<double> priceColumn;
    double price = 0;
    double original_price = 0;
    double vote_count = 0;

    // Free: `is_free` present and true; when `is_free` is absent, a missing or zero price.
    bool isFree() const;
    static CourseSummary fromJson(const QJsonObject &row);
    QJsonObject toJson() const;
};

struct ComingSoonCourse {
    QJsonValue id;
    QJsonValue title;
    double vote_count = 0;
    bool user_has_voted = false;
    static ComingSoonCourse fromJson(const QJsonObject &row);
    QJsonObject toJson() const;
};

struct EnrolledCourse {
    QJsonValue id;
    QJsonValue title;
    QJsonValue sub_title;
    QJsonValue tags;
    QString image_url;
    static EnrolledCourse fromJson(const QJsonObject &course);
    QJsonObject toJson() const;
};

struct EnrollmentRecord {
    QJsonValue id;
    std::optional<QDateTime> enrollment_date;
    std::optional<QDateTime> expiry_date; // none: never expires
    bool is_active = false;
    QJsonObject course; // id, title, sub_title, image_path, tags (first element when it came as a list)

    QJsonValue courseId() const { return course.value(QLatin1String("id")); }
    static EnrollmentRecord fromJson(const QJsonObject &row);
    static QList<EnrollmentRecord> listFromJson(const QJsonValue &rows);
};

struct CourseStats {
    double videos = 0;
    double notes = 0;
    double questions = 0;
    static CourseStats fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// An embedded record that may arrive as a list: its first element.
QJsonObject embeddedObject(const QJsonValue &value);
// Ids compare as text, so 42 and "42" are the same course.
QString idText(const QJsonValue &id);

} // namespace korvana::courses
