/*
 * Finishes a browser sign-in by taking the code the OAuth host holds and exchanging it for a
 * backend session. The exchange starts whenever the host emits codeReceived, or when start() or
 * run() is called directly. isPending exposes it while it runs, and finished reports the result.
 */
#include "DesktopOAuthCallback.h"

#include "Log.h"
#include "OAuthHost.h"
#include "SupabaseClient.h"

namespace korvana::account {

DesktopOAuthCallback::DesktopOAuthCallback(QObject *parent, oauth::OAuthHost *host)
    : QObject(parent)
    , m_host(host ? host : oauth::OAuthHost::instance())
{
    // Instead of reloading the window at the return address, the host tells us a code is waiting.
    connect(m_host, &oauth::OAuthHost::codeReceived, this, &DesktopOAuthCallback::start);
}

void DesktopOAuthCallback::start()
{
    // Launches run() without waiting for it; run() reports through its own signals.
    [[maybe_unused]] auto task = run();
}

QCoro::Task<void> DesktopOAuthCallback::run()
{
    // The m_pending check means a second code notice during an exchange is ignored, not queued.
    if (!m_host || m_pending)
        co_return;
    const QPointer<DesktopOAuthCallback> self(this);
    m_pending = true;
    emit changed();
    const std::optional<QString> code = m_host->take_oauth_code();
    bool signedIn = false;
    if (code) {
        const AuthResult result = co_await supabase().auth().exchangeCodeForSession(*code);
        if (!self)
            co_return;
        if (result.error)
            logError(QStringLiteral("useDesktopOAuthCallback"), QStringLiteral("Failed to exchange the sign-in code"),
                *result.error);
        // A sign-in counts as done only when there is no error and the session is not null.
        signedIn = !result.error && !result.session.isNull();
    }
    m_pending = false;
    emit changed();
    // finished is emitted only when a code was taken, so a start with no code waiting changes
    // nothing visible beyond isPending.
    if (code)
        emit finished(signedIn);
}

} // namespace korvana::account
