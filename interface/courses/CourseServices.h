#pragma once

#include "CourseStore.h"
#include "EnrollmentStatusCache.h"

namespace korvana {
class AuthProvider;
}

namespace korvana::courses {

// The program's course store and enrollment cache, made by the composition root.
CourseStore &useCourseStore();
EnrollmentStatusCache &useEnrollmentStatusCache();

// Both follow the session: what they hold belongs to the signed-in user and is dropped when someone
// else signs in or the user signs out. The connections end with either object.
void connectCoursesToSession(AuthProvider &auth, CourseStore &courses, EnrollmentStatusCache &enrollment);

} // namespace korvana::courses
