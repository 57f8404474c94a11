/*
 * Caches, per course, whether the signed-in user is enrolled, as reported by the
 * is_user_enrolled_in_course call. A course moves from Unknown to Loading and then to Enrolled or
 * NotEnrolled. A failed check returns it to Unknown. The map belongs to one user, and the epoch
 * counter rises whenever the map is emptied. A check whose user or epoch has changed by the time
 * it finishes leaves the map untouched.
 */
#include "EnrollmentStatusCache.h"

#include "Log.h"
#include "SupabaseClient.h"

#include <QPointer>

namespace korvana::courses {

namespace {
PostgrestBuilder enrolledCall(const QString &courseId)
{
    bool numeric = false;
    const qint64 n = courseId.toLongLong(&numeric);
    return supabase().rpc(QStringLiteral("is_user_enrolled_in_course"),
        QJsonObject { { QStringLiteral("p_course_id"), numeric ? QJsonValue(n) : QJsonValue(courseId) } });
}
} // namespace

QCoro::Task<bool> EnrollmentStatusCache::askServer(QString courseId)
{
    const PostgrestResponse res = co_await enrolledCall(courseId).exec();
    if (res.error) {
        logError(
            QStringLiteral("useAuthStore"), QStringLiteral("❌ RPC error for course %1:").arg(courseId), *res.error);
        throw *res.error;
    }
    const QJsonValue v = res.data;
    // A plain boolean answer is used as it is. A list counts as true when its first element is
    // true. Any other shape reads as not enrolled.
    co_return v.isBool() ? v.toBool() : (v.isArray() && v.toArray().first().toBool());
}

EnrollmentStatusCache::EnrollmentStatusCache(QObject *parent, UserIdFn userId, AskFn ask)
    : QObject(parent)
    , m_currentUser(userId ? std::move(userId) : UserIdFn([] { return supabase().auth().currentSession().user.id; }))
    , m_ask(ask ? std::move(ask) : AskFn(&EnrollmentStatusCache::askServer))
{
}

void EnrollmentStatusCache::setActiveUser(const QString &userId)
{
    // Null and empty ids are kept apart, so signing out from an empty id still clears the map.
    if (userId == m_userId && userId.isNull() == m_userId.isNull())
        return;
    m_userId = userId;
    clearEnrollmentCache();
}

void EnrollmentStatusCache::clearEnrollmentCache()
{
    // Raising the epoch before clearing makes every check still in flight drop its answer.
    ++m_epoch;
    m_enrollments.clear();
    emit changed(QString());
}

EnrollmentStatus EnrollmentStatusCache::getEnrollmentStatus(const QString &courseId) const
{
    return m_enrollments.value(courseId, EnrollmentStatus::Unknown);
}

QCoro::Task<void> EnrollmentStatusCache::checkAndCacheEnrollment(QString courseId)
{
    // The authentication service's current user is read first. A sign-in whose signal has not
    // arrived yet still clears the old user's answers before this check.
    const QString current = m_currentUser();
    if (current != m_userId)
        setActiveUser(current);
    if (getEnrollmentStatus(courseId) != EnrollmentStatus::Unknown)
        co_return;
    const QString user = m_userId;
    const quint64 epoch = m_epoch;
    // Loading is published before the request, so another call made meanwhile sees a known status
    // and sends no second request.
    m_enrollments.insert(courseId, EnrollmentStatus::Loading);
    emit changed(courseId);
    QPointer<EnrollmentStatusCache> self(this);
    bool failed = false;
    bool enrolled = false;
    try {
        enrolled = co_await m_ask(courseId);
    } catch (const BackendError &e) {
        failed = true;
        logError(QStringLiteral("useAuthStore"),
            QStringLiteral("❌ Failed to check enrollment for course %1:").arg(courseId), e);
    }
    // Another user, or a cleared map, since the question: the answer describes nobody here any more.
    if (!self || user != m_userId || epoch != m_epoch)
        co_return;
    // A failed check removes the entry and returns the course to Unknown, so the next
    // useEnrollmentStatus asks the server again.
    if (failed)
        m_enrollments.remove(courseId);
    else
        m_enrollments.insert(courseId, enrolled ? EnrollmentStatus::Enrolled : EnrollmentStatus::NotEnrolled);
    emit changed(courseId);
}

QVariant EnrollmentStatusCache::useEnrollmentStatus(const QString &courseId)
{
    // An Unknown status starts a check and returns an invalid QVariant, which is undefined in QML.
    // The check has already published Loading and emitted changed, so bindings read again right
    // away.
    switch (getEnrollmentStatus(courseId)) {
    case EnrollmentStatus::Unknown:
        checkAndCacheEnrollment(courseId);
        return {};
    case EnrollmentStatus::Loading:
        return QStringLiteral("loading");
    case EnrollmentStatus::Enrolled:
        return true;
    case EnrollmentStatus::NotEnrolled:
        break;
    }
    return false;
}

} // namespace korvana::courses
