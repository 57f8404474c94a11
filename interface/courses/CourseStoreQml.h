#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace korvana::courses {
class CourseStore;
}

// The program's course store as the course screens see it: one course's entry by id, loading and
// refreshing it, and the accordions it keeps open. `revision` grows on every change so bindings that
// read an entry are evaluated again.
class CourseStoreQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CourseStore)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit CourseStoreQml(korvana::courses::CourseStore &store, QObject *parent = nullptr);
    static CourseStoreQml *create(QQmlEngine *, QJSEngine *);

    int revision() const { return m_revision; }

    // status ("loading", "success", "error"), data (the CourseDetail), error, isRefreshing,
    // expandedItems; empty before the first fetch.
    Q_INVOKABLE QVariantMap entry(const QString &courseId) const;
    Q_INVOKABLE void fetch(const QString &courseId);
    Q_INVOKABLE void refresh(const QString &courseId);
    Q_INVOKABLE void toggleAccordionItem(const QString &courseId, const QString &nodeId);

signals:
    void changed(const QString &courseId);

private:
    korvana::courses::CourseStore &m_store;
    int m_revision = 0;
};
