#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// The course content operations for the screens: rows of the hierarchy section and of a module, the
// subjective list's rows and labels, and the papers' tree, each from the service's JSON as QML holds it.
class CourseContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CourseContent *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QVariantList hierarchyRows(const QVariant &topLevel, const QStringList &expanded,
        const QString &language, bool pastMode, const QVariant &pastCounts) const;
    Q_INVOKABLE QVariantMap moduleScreen(const QVariant &course, const QString &moduleId, const QVariant &pastCounts,
        const QVariant &subjectiveCounts, const QVariant &pastNotes, const QString &language, bool pastMode,
        bool subjectiveLoading) const;
    // The lesson overview sheet for a module row (its `counts`, `entityId`, `id`, `label`).
    Q_INVOKABLE QVariantMap lessonOverview(const QVariant &row, const QString &form, bool pastMode,
        const QString &courseId, const QString &moduleId, const QString &language) const;
    Q_INVOKABLE QVariantList courseMapRows(
        const QVariant &topLevel, const QString &currentModuleId, const QString &language) const;
    Q_INVOKABLE QString subjectivePath(const QVariant &row, const QString &courseId, const QString &moduleId) const;
    Q_INVOKABLE QString formatIndex(int number) const;
    Q_INVOKABLE QString formatReadingTime(double seconds) const;
    Q_INVOKABLE QString paperLabel(int number) const;
    Q_INVOKABLE QString sourceLabel(const QString &sourceType) const;

private:
    explicit CourseContent(QObject *parent = nullptr);
};
