/*
 * Starts Google sign-in in the system browser. It opens a loopback listener on the OAuth host,
 * asks the backend for the authorisation address and opens it. The code exchange itself happens
 * elsewhere on codeReceived; this class only tracks loading and waiting. It also stops waiting on
 * arrival, refusal, cancel or the deadline timer. Failures leave a breadcrumb, and all but
 * cancellations are reported, alerted and shown in a message box.
 */
#include "GoogleSignIn.h"

#include "Clock.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "OAuthHost.h"
#include "OAuthHttp.h"
#include "SupabaseClient.h"
#include "Toasts.h"
#include "korvana/buildinfo.h"

#include <QDesktopServices>
#include <QVariantMap>

namespace korvana::account {

namespace {
// A failure with this code leaves only a breadcrumb; it is not reported or shown to the user.
constexpr char cancelledCode[] = "SIGN_IN_CANCELLED";
}

QString desktopReturnUrl()
{
    return QString::fromUtf8(buildinfo::scheme) + QStringLiteral("://auth/done");
}

GoogleSignIn::GoogleSignIn(QObject *parent, oauth::OAuthHost *host)
    : QObject(parent)
    , m_host(host ? host : oauth::OAuthHost::instance())
    , m_deadline(new ClockTimer(this))
{
    m_deadline->setSingleShot(true);
    // The deadline matches the listener lifetime, so waiting ends when the listener would expire.
    m_deadline->setInterval(int(oauth::http::listenerLifetimeMs));
    connect(m_deadline, &ClockTimer::timeout, this, [this] {
        if (m_inBrowser) {
            m_host->stopListener();
            stopWaiting();
        }
    });
    connect(m_host, &oauth::OAuthHost::codeReceived, this, [this] { stopWaiting(); });
    connect(m_host, &oauth::OAuthHost::signInRefused, this, [this](const QString &error) {
        if (!m_inBrowser)
            return;
        m_host->stopListener();
        stopWaiting();
        // "access_denied" from the provider is treated as the user cancelling; any other error
        // text is passed through as the failure code.
        if (error == QLatin1String("access_denied"))
            failed(QStringLiteral("The sign-in was cancelled."), QLatin1String(cancelledCode));
        else
            failed(QStringLiteral("Google sign-in failed: %1").arg(error), error);
    });
}

GoogleSignIn::~GoogleSignIn() = default;

QString GoogleSignIn::buttonText() const
{
    return m_loading ? QStringLiteral("Signing in...") : QStringLiteral("Log in with Google");
}

void GoogleSignIn::signIn()
{
    if (m_loading || !m_host)
        return;
    // m_loading covers only the synchronous setup and is cleared at the end in every branch. The
    // waiting state after that is carried by m_inBrowser.
    m_loading = true;
    emit changed();
    sentry::addBreadcrumb(QStringLiteral("Google Sign-In initiated"), QStringLiteral("auth.google"));

    // A new start retires any listener of an earlier attempt.
    const oauth::OAuthHost::StartResult started = m_host->start_oauth_listener(desktopReturnUrl());
    if (!started.ok()) {
        stopWaiting();
        failed(started.error, {});
    } else {
        QVariantMap extra;
        extra.insert(QStringLiteral("prompt"), QStringLiteral("select_account"));
        extra.insert(QStringLiteral("access_type"), QStringLiteral("offline"));
        const QUrl url = supabase().auth().getAuthorizationUrl(QStringLiteral("google"), QUrl(started.url), extra);
        // A missing address is logged and waiting stops, but no alert is shown.
        if (url.isEmpty()) {
            logError(QStringLiteral("useGoogleSignIn"), QStringLiteral("Supabase returned no OAuth URL."));
            m_host->stopListener();
            stopWaiting();
        } else if (!QDesktopServices::openUrl(url)) {
            m_host->stopListener();
            stopWaiting();
            failed(QStringLiteral("Could not open the web browser."), {});
        } else {
            m_inBrowser = true;
            m_deadline->start();
        }
    }
    m_loading = false;
    emit changed();
}

void GoogleSignIn::cancel()
{
    if (!m_inBrowser)
        return;
    m_host->stopListener();
    stopWaiting();
}

void GoogleSignIn::stopWaiting()
{
    m_deadline->stop();
    // Stopping is repeatable, and changed is emitted only when waiting actually ends.
    if (m_inBrowser) {
        m_inBrowser = false;
        emit changed();
    }
}

void GoogleSignIn::failed(const QString &message, const QString &code)
{
    sentry::addBreadcrumb(QStringLiteral("Google Sign-In failed: ") + message, QStringLiteral("auth.google"));
    if (code == QLatin1String(cancelledCode))
        return;
    sentry::Context context;
    context.tags = { { QStringLiteral("component"), QStringLiteral("google-sign-in") },
        { QStringLiteral("action"), QStringLiteral("sign-in-failed") } };
    // An empty code is reported as "unknown".
    context.extra = { { QStringLiteral("code"), code.isEmpty() ? QStringLiteral("unknown") : code } };
    sentry::logError(message, context);
    const QString text = message.isEmpty() ? QStringLiteral("An unknown error occurred.") : message;
    emit alert(QStringLiteral("Sign In Error"), text);
    MessageBoxCenter::instance().show(QStringLiteral("Sign In Error"), text);
}

} // namespace korvana::account
