#include "AccountDeletion.h"

#include "AuthProvider.h"
#include "FrameServices.h"
#include "QueryClient.h"
#include "Router.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvana::account {

// Reads a failed deletion answer's body as JSON. A body that is not JSON, or has no usable
// message, gives an empty result. For example, {"msg":"x","stage":3,"currentTable":null} gives "x
// | stage=3", because null extras are left out.
QString deletionFailureText(const QByteArray &body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QString message;
    // Keys are tried in order, and the first non-empty string wins, so "error" takes precedence
    // over "message".
    for (const char *key : { "error", "message", "msg" }) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty()) {
            message = v.toString();
            break;
        }
    }
    if (message.isEmpty())
        return {};
    QStringList parts { message };
    const std::pair<const char *, const char *> extras[]
        = { { "stage", "stage=" }, { "currentTable", "table=" }, { "currentColumn", "column=" } };
    for (const auto &[key, prefix] : extras) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            parts << QLatin1String(prefix) + (v.isString() ? v.toString() : QString::number(v.toDouble()));
    }
    return parts.join(QStringLiteral(" | "));
}

QCoro::Task<void> deleteAccount()
{
    const FunctionResult r = co_await supabase().functions().invoke(QStringLiteral("delete-account"));
    if (r.error) {
        const QString text = deletionFailureText(r.error->body);
        if (!text.isEmpty())
            throw BackendError(text, r.error->code, r.error->status);
        // When no readable text was found, the backend's own error is rethrown unchanged.
        throw *r.error;
    }
    // A missing, non-boolean or false "success" counts as failure even though the call itself
    // succeeded.
    if (!r.data.toObject().value(QLatin1String("success")).toBool(false))
        throw BackendError(QStringLiteral("Account deletion did not complete."));
}

AccountDeletion::AccountDeletion(frame::Router *router, std::function<void()> clearUserStores, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_clearUserStores(std::move(clearUserStores))
{
}

void AccountDeletion::setTypedEmail(const QString &text)
{
    // An unchanged text returns early, so no changed signal is emitted and bindings are not
    // refreshed needlessly.
    if (text == m_typed)
        return;
    m_typed = text;
    emit changed();
}

QString AccountDeletion::placeholder() const
{
    return m_email.isEmpty() ? QStringLiteral("Enter your email") : m_email;
}

QString AccountDeletion::validationMessage() const
{
    if (!m_confirming)
        return {};
    if (m_email.trimmed().isEmpty())
        return QStringLiteral("We could not verify your account email. Please try again after signing in.");
    // No mismatch message is shown while the field is still empty.
    if (!m_typed.isEmpty() && !canConfirm())
        return QStringLiteral("Email does not match this account.");
    return {};
}

bool AccountDeletion::canConfirm() const
{
    const QString account = m_email.trimmed().toLower();
    return m_confirming && !account.isEmpty() && m_typed.trimmed().toLower() == account;
}

QString AccountDeletion::primaryButtonText() const
{
    if (m_deleting)
        return QStringLiteral("Deleting your account…");
    return m_confirming ? QStringLiteral("Permanently Delete Account") : QStringLiteral("Delete My Account");
}

void AccountDeletion::open(const QString &accountEmail)
{
    // Each opening starts from the first step with an empty field, whatever was left from an
    // earlier opening.
    m_email = accountEmail;
    m_typed.clear();
    m_confirming = false;
    m_open = true;
    emit changed();
}

void AccountDeletion::close()
{
    // Closing is refused during deletion so the busy state stays visible until confirm finishes.
    if (m_deleting)
        return;
    m_open = false;
    m_confirming = false;
    m_typed.clear();
    emit changed();
}

void AccountDeletion::pressPrimary()
{
    if (!m_confirming) {
        m_confirming = true;
        emit changed();
        return;
    }
    // The task is started but not awaited; confirm reports its own outcome through toasts and the
    // changed signal.
    if (canConfirm())
        confirm();
}

QCoro::Task<bool> AccountDeletion::confirm()
{
    if (m_deleting || !canConfirm())
        co_return false;
    // The guard detects whether this object was destroyed during any of the awaits below.
    QPointer<AccountDeletion> self(this);
    m_deleting = true;
    emit changed();
    bool failed = false;
    QString failure;
    try {
        co_await deleteAccount();
    } catch (const BackendError &e) {
        failed = true;
        failure = e.message;
    }
    if (failed) {
        toasts().showErrorMessage(
            failure.isEmpty() ? QStringLiteral("Could not delete your account. Please try again.") : failure);
    } else {
        // After a successful deletion, the push token is removed and the session signed out before
        // local stores, preferences and the query cache are cleared.
        co_await deletePushToken(QString::fromLatin1(AuthProvider::kDesktopPushToken));
        co_await supabase().auth().signOut();
        if (self && m_clearUserStores)
            m_clearUserStores();
        frame::usePreferencesStore().resetPreferences();
        queryClient().clear();
    }
    if (!self)
        co_return !failed;
    // m_deleting is cleared before close(), since close() returns early while deleting is set.
    m_deleting = false;
    if (!failed) {
        close();
        toasts().showSuccessMessage(
            QStringLiteral("Account deleted"), QStringLiteral("Your account has been permanently removed."));
        if (m_router)
            m_router->replace(QStringLiteral("/login"));
    }
    emit changed();
    co_return !failed;
}

} // namespace korvana::account
