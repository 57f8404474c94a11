/*
 * Supplies one course store and one enrollment cache for the whole program, each created on first
 * use and never deleted. connectCoursesToSession ties both to the authentication provider. Every
 * user change or sign-out is passed to setActiveUser on each object. If a session already exists
 * when the connections are made, both are then given the current user directly.
 */
#include "CourseServices.h"

#include "AuthProvider.h"
#include "CompositionRoot.h"

namespace korvana::courses {

CourseStore &useCourseStore()
{
    static auto *s = (composition::lazyCreation("CourseStore"), new CourseStore());
    return *s;
}

EnrollmentStatusCache &useEnrollmentStatusCache()
{
    static auto *s = (composition::lazyCreation("EnrollmentStatusCache"), new EnrollmentStatusCache());
    return *s;
}

// Each lambda is connected with the receiving object as context. Qt therefore drops the connection
// when that object is destroyed, and the lambda never runs on a dead reference.
void connectCoursesToSession(AuthProvider &auth, CourseStore &courses, EnrollmentStatusCache &enrollment)
{
    QObject::connect(&auth, &AuthProvider::activeUserChanged, &courses,
        [&courses](const QString &userId) { courses.setActiveUser(userId); });
    QObject::connect(&auth, &AuthProvider::activeUserChanged, &enrollment,
        [&enrollment](const QString &userId) { enrollment.setActiveUser(userId); });
    QObject::connect(&auth, &AuthProvider::activeUserCleared, &courses, [&courses] { courses.setActiveUser({}); });
    QObject::connect(
        &auth, &AuthProvider::activeUserCleared, &enrollment, [&enrollment] { enrollment.setActiveUser({}); });
    // A session that began before these connections emitted its signal too early to be seen, so
    // the current user is applied here once.
    if (auth.hasSession()) {
        courses.setActiveUser(auth.userId());
        enrollment.setActiveUser(auth.userId());
    }
}

} // namespace korvana::courses
