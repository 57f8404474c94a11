#pragma once

#include "AccessRules.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <QCoroTask>

#include <functional>

namespace korvana::courses {

// The enrollment status cache (`useAuthStore`): per course the server's answer to
// is_user_enrolled_in_course for the user it describes. Answers that arrive after the user changed
// (signed out, or someone else signed in) are dropped.
class EnrollmentStatusCache : public QObject {
    Q_OBJECT
public:
    // The current user id of the authentication service; the server's answer for a course (throws
    // BackendError). Both default to the backend client.
    using UserIdFn = std::function<QString()>;
    using AskFn = std::function<QCoro::Task<bool>(QString courseId)>;

    explicit EnrollmentStatusCache(QObject *parent = nullptr, UserIdFn userId = {}, AskFn ask = {});

    QString userId() const { return m_userId; }
    void setActiveUser(const QString &userId); // empties the map when the user differs
    void clearEnrollmentCache();
    QCoro::Task<void> checkAndCacheEnrollment(QString courseId);
    EnrollmentStatus getEnrollmentStatus(const QString &courseId) const;
    // `useEnrollmentStatus`: undefined, "loading", true or false; asks the server when unknown.
    Q_INVOKABLE QVariant useEnrollmentStatus(const QString &courseId);

    static QCoro::Task<bool> askServer(QString courseId);

signals:
    void changed(const QString &courseId);

private:
    UserIdFn m_currentUser;
    AskFn m_ask;
    QString m_userId;
    QHash<QString, EnrollmentStatus> m_enrollments;
    quint64 m_epoch = 0; // bumped whenever the map is emptied
};

} // namespace korvana::courses
