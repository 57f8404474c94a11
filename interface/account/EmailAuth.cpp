/*
 * Runs the password sign-in form. It validates the fields locally and signs in with the backend.
 * It then reads the user's role and keeps the session only for roles allowed to use password
 * sign-in, navigating home on success. While the role check runs, the AuthProvider is told a
 * sign-in check is in progress. Failures are shown as a message box and an alert signal.
 */
#include "EmailAuth.h"

#include "AuthProvider.h"
#include "Router.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace korvana::account {

namespace {

PostgrestBuilder roleRead(const QString &userId)
{
    return supabase()
        .from(QStringLiteral("user"))
        .select(QStringLiteral("role"))
        .eq(QStringLiteral("id"), userId)
        .single();
}

} // namespace

LoginErrors validateLogin(const QString &email, const QString &password)
{
    LoginErrors e;
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (email.isEmpty())
        e.email = QStringLiteral("Email is required");
    else if (!address.match(email).hasMatch())
        e.email = QStringLiteral("Invalid email format");
    if (password.isEmpty())
        e.password = QStringLiteral("Password is required");
    else if (password.size() < 6)
        e.password = QStringLiteral("Password must be at least 6 characters");
    return e;
}

bool isPasswordSignInRole(const QString &role)
{
    // The match is exact and case-sensitive, so "Admin" is refused.
    return role == QLatin1String("google_reviewer") || role == QLatin1String("admin");
}

EmailAuth::EmailAuth(frame::Router *router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
}

bool EmailAuth::submit(const QString &email, const QString &password)
{
    // Errors are recomputed and published even while a sign-in is running, but a second sign-in is
    // not started then.
    m_errors = validateLogin(email, password);
    emit changed();
    if (!m_errors.ok() || m_loading)
        return false;
    signIn(email, password);
    return true;
}

QCoro::Task<bool> EmailAuth::signIn(QString email, QString password)
{
    QPointer<EmailAuth> self(this);
    m_loading = true;
    emit changed();
    QString failure;
    bool failed = false;
    // The guard waits on the sign-in screen until the role is known, whatever happens below.
    QPointer<AuthProvider> auth(AuthProvider::current());
    if (auth)
        auth->beginSignInCheck();
    // The guard runs when the coroutine frame ends, so the check is ended on success, on a caught
    // failure and on any exception that escapes.
    const auto endCheck = qScopeGuard([auth] {
        if (auth)
            auth->endSignInCheck();
    });
    try {
        const AuthResult r = co_await supabase().auth().signInWithPassword(email, password);
        if (r.error)
            throw *r.error;
        if (r.session.user.isNull())
            throw BackendError(QStringLiteral("No user data returned."));
        const PostgrestResponse role = co_await roleRead(r.session.user.id).exec();
        if (role.error) {
            // A failed role read also signs out, so no session remains for a user whose role is
            // unknown.
            co_await supabase().auth().signOut();
            throw BackendError(QStringLiteral("Failed to verify user permissions."));
        }
        // A missing role reads as an empty string and is refused like any other role.
        if (!isPasswordSignInRole(role.data.toObject().value(QLatin1String("role")).toString())) {
            co_await supabase().auth().signOut();
            throw BackendError(
                QStringLiteral("Access Denied: This login method is reserved for reviewers and administrators."));
        }
        if (self && m_router)
            m_router->replace(QStringLiteral("/"));
    } catch (const BackendError &e) {
        failed = true;
        failure = e.message;
    }
    if (failed) {
        const QString text = failure.isEmpty() ? QStringLiteral("An unknown error.") : failure;
        // The message box is shown even if this object was destroyed meanwhile. The alert and the
        // loading reset need it alive.
        messageBoxes().show(QStringLiteral("Sign In Error"), text);
        if (self)
            emit alert(QStringLiteral("Sign In Error"), text);
    }
    if (self) {
        m_loading = false;
        emit changed();
    }
    co_return !failed;
}

} // namespace korvana::account
