#pragma once

// The error-reporting facade. It is inert: every call succeeds and nothing is sent anywhere.
// Captures return an empty event id; flush() is true at once. Breadcrumbs are kept (at most 100) so a
// later real reporter, or a test, can see them.
//
//   sentry::logError(error.toString(), {.tags = {{"component", "auth"}, {"action", "session-update-failed"}}});
//   sentry::addBreadcrumb("Google Sign-In failed: " + msg, "auth.google");

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace korvana::sentry {

// Severity levels of an event.
inline constexpr const char *Fatal = "fatal";
inline constexpr const char *Error = "error";
inline constexpr const char *Warning = "warning";
inline constexpr const char *Log = "log";
inline constexpr const char *Info = "info";
inline constexpr const char *Debug = "debug";

struct Context {
    QVariantMap tags; // component, action (kebab-case)
    QVariantMap extra;
    QString level = QStringLiteral("error");
};

struct Breadcrumb {
    QString message;
    QString category;
    QString level;
    QVariantMap data;
    qint64 timestampMs = 0;
};

struct Report {
    QString message;
    Context context;
};

void init(const QString &dsn, const QString &environment, bool debug = false);
QString logError(const QString &error, const Context &context = {});
QString logMessage(const QString &message, const QString &level = QStringLiteral("info"), const Context &context = {});
void setUser(const QVariantMap &user);
void clearUser();
void addBreadcrumb(const QString &message, const QString &category = {}, const QString &level = QStringLiteral("info"),
    const QVariantMap &data = {});
void setTag(const QString &key, const QString &value);
void setTags(const QVariantMap &tags);
void setExtra(const QString &key, const QVariant &value);
void setLevel(const QString &level);
void withTransaction(const QString &name, const QString &op, const std::function<void()> &fn);
bool flush(int timeoutMs = 2000);

// What the facade has seen (reports are recorded, never sent).
QList<Breadcrumb> breadcrumbs();
QList<Report> reports();
void resetForTests();

} // namespace korvana::sentry
