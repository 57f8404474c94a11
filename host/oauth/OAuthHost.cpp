/*
 * Runs the local sign-in listeners that receive an OAuth redirect. Each start marks the previous
 * listener's stop flag and stops running listeners. It then resets the shared state (pending code,
 * expected state value, deadline) and starts a new OAuthListener thread, returning its redirect
 * URL. All listeners share one OAuthListenerState; the received code is collected later with
 * take_oauth_code, and the QML wrappers turn results into QVariant values. The singleton stops
 * every listener when the application is about to quit.
 */
#include "OAuthHost.h"

#include "Clock.h"
#include "MainWindow.h"
#include "OAuthHttp.h"
#include "OAuthListener.h"

#include <QGuiApplication>

namespace korvana::oauth {

OAuthHost::OAuthHost(QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<OAuthListenerState>())
{
}

// Every listener is asked to stop before any of them is deleted.
OAuthHost::~OAuthHost()
{
    for (const auto &listener : std::as_const(m_listeners))
        if (listener)
            listener->stop();
    for (const auto &listener : std::as_const(m_listeners))
        delete listener.data();
}

OAuthHost *OAuthHost::instance()
{
    // The lambda runs once, at the first call. When there is no application object yet, the
    // stop-on-quit connection is never made.
    static OAuthHost *host = [] {
        auto *h = new OAuthHost;
        // Threads must end before the application object goes away.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, h, [h] {
                for (const auto &l : std::as_const(h->m_listeners))
                    if (l)
                        l->stop();
            });
        return h;
    }();
    return host;
}

OAuthHost::StartResult OAuthHost::start_oauth_listener(const QString &returnUrl)
{
    auto stop = std::make_shared<std::atomic_bool>(false);
    // The swap puts in the new flag and sets the old one, so the listener it belonged to knows it
    // has been replaced.
    if (StopFlag previous = m_state->currentStop.exchange(stop))
        previous->store(true);
    // Retire superseded listeners now rather than at their next connection, so no socket outlives its use.
    for (const auto &listener : std::as_const(m_listeners))
        if (listener)
            listener->stop();

    // The shared state is reset before the new listener starts, so a code or state value from an
    // earlier attempt cannot be taken. The deadline is the current time plus the listener
    // lifetime.
    const QString state = http::generateStateValue();
    m_state->pendingCode.set(std::nullopt);
    m_state->expectedState.set(state);
    m_state->deadline.set(Clock::instance().monotonicMs() + http::listenerLifetimeMs);

    auto *listener = new OAuthListener(m_state, stop, returnUrl, m_readTimeoutMs);
    const OAuthListener::Bound bound = listener->startAndBind();
    // When binding fails, the thread is joined and deleted here, and the result has an empty URL
    // and the error.
    if (!bound.error.isEmpty()) {
        listener->wait();
        delete listener;
        return { {}, bound.error };
    }
    connect(listener, &OAuthListener::codeReceived, this, [this](const QString &url) {
        raiseMainWindow();
        emit codeReceived(url);
    });
    // A refusal is reported only while this listener's stop flag is still current, that is, while
    // no newer start has replaced it.
    connect(listener, &OAuthListener::signInRefused, this, [this, stop](const QString &error) {
        if (m_state->currentStop.get() == stop)
            emit signInRefused(error);
    });
    // A finished thread removes itself from the list and is deleted later on the event loop.
    connect(listener, &QThread::finished, this, [this, listener] {
        m_listeners.removeAll(listener);
        listener->deleteLater();
    });
    // Emptied entries are pruned before the new listener is added.
    m_listeners.removeAll(nullptr);
    m_listeners.append(listener);
    return { http::redirectUrl(bound.port, state), {} };
}

std::optional<QString> OAuthHost::take_oauth_code()
{
    return m_state->pendingCode.take();
}

QVariantMap OAuthHost::startOAuthListener(const QString &returnUrl)
{
    const StartResult r = start_oauth_listener(returnUrl);
    // The map holds either "error" or "url", never both.
    if (!r.ok())
        return { { QStringLiteral("error"), r.error } };
    return { { QStringLiteral("url"), r.url } };
}

QVariant OAuthHost::takeOAuthCode()
{
    const std::optional<QString> code = take_oauth_code();
    // An invalid QVariant means no code is waiting.
    return code ? QVariant(*code) : QVariant();
}

void OAuthHost::stopListener()
{
    // The current flag is set as well as the threads being stopped.
    if (StopFlag current = m_state->currentStop.get())
        current->store(true);
    for (const auto &listener : std::as_const(m_listeners))
        if (listener)
            listener->stop();
}

int OAuthHost::runningListeners() const
{
    int n = 0;
    // Only entries that are still set and whose thread is running are counted.
    for (const auto &listener : m_listeners)
        if (listener && listener->isRunning())
            ++n;
    return n;
}

void OAuthHost::raiseMainWindow()
{
    // A process without a GUI application object (some tests) has no windows to look through.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // The error out-parameter is filled and then dropped.
    QString ignored; // no main window yet: nothing to bring forward
    host::showMainWindow(&ignored);
}

} // namespace korvana::oauth
