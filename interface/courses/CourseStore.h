#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana::courses {

// One course in the course store.
struct CourseEntry {
    QString status; // "loading", "success", "error"
    QJsonObject data; // CourseDetail, when loaded
    QString error;
    QHash<QString, QJsonObject> flatNodes; // every hierarchy node by id, at any depth
    QSet<QString> expandedItems;
    bool isRefreshing = false;
};

// Every node under `children`, at every depth, by id.
QHash<QString, QJsonObject> flattenNodes(const QJsonArray &children);
// `default_pricing_tier`: the tier whose `order` is 0, else the first; null without tiers.
QJsonValue defaultPricingTier(const QJsonArray &tiers);
// The CourseDetail of a hierarchy answer (an object with `course`, or a list whose first element has it)
// plus the store's additions. Throws BackendError("Invalid hierarchy data format received").
QJsonObject courseDetail(const QJsonValue &hierarchyAnswer, const QJsonArray &pricingTiers,
    const QJsonValue &promotionContext, bool isComingSoon);

// The course store (`useCourseStore`): per-course detail, loaded on demand. A generation number that
// grows on every reset and change of user marks answers that come back too late.
class CourseStore : public QObject {
    Q_OBJECT
public:
    // Loads one course's CourseDetail (throws BackendError). Default: hierarchy, tiers and the coming-soon
    // column from the backend.
    using Fetcher = std::function<QCoro::Task<QJsonObject>(QString courseId)>;

    explicit CourseStore(QObject *parent = nullptr, Fetcher fetcher = {});

    QString userId() const { return m_userId; }
    quint64 generation() const { return m_generation; }
    void setActiveUser(const QString &userId);
    void reset();

    QCoro::Task<void> fetchCourseData(QString courseId);
    QCoro::Task<void> refreshCourseData(QString courseId);
    Q_INVOKABLE void toggleAccordionItem(const QString &courseId, const QString &nodeId);
    Q_INVOKABLE void clearExpandedItems(const QString &courseId);

    // `useCourseById` / `useCourseModuleNode`.
    const CourseEntry *courseById(const QString &courseId) const;
    QJsonObject courseModuleNode(const QString &courseId, const QString &nodeId) const;
    Q_INVOKABLE QVariantMap entry(const QString &courseId) const; // status, data, error, isRefreshing, expandedItems

    static QCoro::Task<QJsonObject> fetchFromBackend(QString courseId);

signals:
    void changed(const QString &courseId);

private:
    struct Fetched {
        QJsonObject detail;
        std::optional<QString> error; // set when the fetch failed
    };
    // One fetch, every failure turned into its message (the same for a first load and a refresh).
    QCoro::Task<Fetched> fetchOnce(QString courseId);

    Fetcher m_fetcher;
    QString m_userId;
    quint64 m_generation = 0;
    QHash<QString, CourseEntry> m_courses;
};

} // namespace korvana::courses
