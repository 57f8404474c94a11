/*
 * Records what the error-reporting facade is handed, behind one mutex, and sends nothing anywhere.
 * Each call locks the shared State, changes it and returns. logError() and addBreadcrumb() append
 * to lists that drop their oldest entry past 100 items. breadcrumbs() and reports() return copies
 * taken under the lock, so callers never touch the live lists.
 */
#include "ErrorReporter.h"

#include "Clock.h"

#include <QMutex>

namespace korvana::sentry {

namespace {
// Caps both lists: once one holds 100 entries, the next append drops the oldest, so the 101st
// report pushes out the first.
constexpr int kMaxBreadcrumbs = 100;

struct State {
    QMutex mutex;
    QList<Breadcrumb> breadcrumbs;
    QList<Report> reports;
    QVariantMap tags;
    QVariantMap extra;
    QVariantMap user;
    QString level = QStringLiteral("error");
    QString environment;
};

// Function-local static: built on the first call, with thread-safe initialisation by the language
// rule, and shared by every function here.
State &state()
{
    static State s;
    return s;
}
} // namespace

void init(const QString &dsn, const QString &environment, bool)
{
    // No reporter is bound: the facade stays inert whatever the DSN says.
    Q_UNUSED(dsn);
    QMutexLocker lock(&state().mutex);
    state().environment = environment;
}

QString logError(const QString &error, const Context &context)
{
    QMutexLocker lock(&state().mutex);
    state().reports.append({ error, context });
    if (state().reports.size() > kMaxBreadcrumbs)
        state().reports.removeFirst();
    // Empty event id: nothing was sent. ErrorBoundary::errorIdLine() therefore shows no id line.
    return {};
}

QString logMessage(const QString &message, const QString &level, const Context &context)
{
    // The level argument overrides whatever level the context carried, and the result is then
    // recorded like an error.
    Context c = context;
    c.level = level;
    return logError(message, c);
}

void setUser(const QVariantMap &user)
{
    QMutexLocker lock(&state().mutex);
    state().user = user;
}

void clearUser()
{
    QMutexLocker lock(&state().mutex);
    state().user.clear();
}

void addBreadcrumb(const QString &message, const QString &category, const QString &level, const QVariantMap &data)
{
    QMutexLocker lock(&state().mutex);
    // Timestamped through korvana::Clock, so a manual clock in tests decides the recorded times.
    state().breadcrumbs.append({ message, category, level, data, Clock::instance().nowMs() });
    while (state().breadcrumbs.size() > kMaxBreadcrumbs)
        state().breadcrumbs.removeFirst();
}

void setTag(const QString &key, const QString &value)
{
    QMutexLocker lock(&state().mutex);
    state().tags.insert(key, value);
}

void setTags(const QVariantMap &tags)
{
    QMutexLocker lock(&state().mutex);
    // Merges into the existing tags; a key already present takes the new value.
    state().tags.insert(tags);
}

void setExtra(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&state().mutex);
    state().extra.insert(key, value);
}

void setLevel(const QString &level)
{
    QMutexLocker lock(&state().mutex);
    state().level = level;
}

void withTransaction(const QString &, const QString &, const std::function<void()> &fn)
{
    // The work runs at once on the caller's thread. An empty function is skipped.
    if (fn)
        fn();
}

bool flush(int)
{
    // Reports success immediately, whatever the time-out.
    return true;
}

QList<Breadcrumb> breadcrumbs()
{
    QMutexLocker lock(&state().mutex);
    return state().breadcrumbs;
}

QList<Report> reports()
{
    QMutexLocker lock(&state().mutex);
    return state().reports;
}

void resetForTests()
{
    QMutexLocker lock(&state().mutex);
    state().breadcrumbs.clear();
    state().reports.clear();
    state().tags.clear();
    state().extra.clear();
    state().user.clear();
}

} // namespace korvana::sentry
