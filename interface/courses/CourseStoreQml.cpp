/*
 * Presents the program's single course store to QML as a singleton and forwards each read and
 * action to that store. Every store change first increments revision and then re-emits changed, so
 * bindings that read revision evaluate entry again. fetch and refresh ignore empty ids. They start
 * the store's coroutine without awaiting it; a late answer is dropped by the store's own checks.
 */
#include "CourseStoreQml.h"

#include "CompositionRoot.h"
#include "CourseServices.h"

using namespace korvana::courses;

CourseStoreQml::CourseStoreQml(CourseStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &CourseStore::changed, this, [this](const QString &courseId) {
        // The revision is raised before the signal so that handlers already read the new value.
        ++m_revision;
        emit changed(courseId);
    });
}

// One wrapper per engine, owned by it; the store itself is the composition root's.
CourseStoreQml *CourseStoreQml::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("CourseStore");
    return new CourseStoreQml(useCourseStore());
}

QVariantMap CourseStoreQml::entry(const QString &courseId) const
{
    return m_store.entry(courseId);
}

void CourseStoreQml::fetch(const QString &courseId)
{
    if (courseId.isEmpty())
        return;
    // The task is held only to start the coroutine. Its progress is reported through changed, not
    // through this function.
    [[maybe_unused]] auto task = m_store.fetchCourseData(courseId);
}

void CourseStoreQml::refresh(const QString &courseId)
{
    if (courseId.isEmpty())
        return;
    [[maybe_unused]] auto task = m_store.refreshCourseData(courseId);
}

void CourseStoreQml::toggleAccordionItem(const QString &courseId, const QString &nodeId)
{
    m_store.toggleAccordionItem(courseId, nodeId);
}
