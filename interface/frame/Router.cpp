/*
 * Keeps navigation history as a list of RouteMatch values, with the current screen last. Every
 * edit emits changed, and pathChanged also fires when the current URL text differs. Registering
 * screens only decides whether the current match counts as found and which file draws it. The
 * history never becomes empty: the constructor seeds one entry, and back refuses to remove the
 * last one.
 */
#include "Router.h"

namespace korvana::frame {

Router::Router(const QString &initialUrl, QObject *parent)
    : QObject(parent)
{
    // An empty start address becomes "/", which matches the home pattern.
    m_history << matchRoute(initialUrl.isEmpty() ? QStringLiteral("/") : initialUrl);
}

void Router::registerScreen(const Screen &screen)
{
    // The state is captured before inserting, so changed fires only if the current screen became
    // found or got a different source. Re-registering a pattern overwrites the earlier entry.
    const bool wasNotFound = notFound();
    const QString wasSource = source();
    m_registered.insert(screen.pattern, screen);
    if (wasNotFound != notFound() || wasSource != source())
        emit changed();
}

void Router::registerScreens(const QList<Screen> &screens)
{
    for (const Screen &s : screens)
        registerScreen(s);
}

void Router::registerScreens(const QStringList &patterns)
{
    for (const QString &p : patterns)
        registerScreen(p);
}

void Router::emitChange(const QString &previousUrl)
{
    emit changed();
    // Full URLs are compared, so a change in the query alone also emits pathChanged, carrying the
    // same path.
    if (current().url != previousUrl)
        emit pathChanged(current().path);
}

void Router::push(const QString &url)
{
    const QString previous = currentUrl();
    m_history << matchRoute(url);
    emitChange(previous);
}

void Router::replace(const QString &url)
{
    const QString previous = currentUrl();
    // On the only entry this keeps depth at 1.
    m_history.last() = matchRoute(url);
    emitChange(previous);
}

bool Router::back()
{
    if (!canGoBack())
        return false;
    const QString previous = currentUrl();
    m_history.removeLast();
    emitChange(previous);
    return true;
}

void Router::backOr(const QString &fallback)
{
    // On the first entry the fallback replaces it rather than being pushed, so depth stays 1.
    if (!back())
        replace(fallback);
}

void Router::reset(const QString &url)
{
    const QString previous = currentUrl();
    m_history = { matchRoute(url) };
    emitChange(previous);
}

QList<RouteMatch> Router::stackEntries(const QString &stack) const
{
    QList<RouteMatch> out;
    // Walks down from the top and stops at the first entry of another stack or without a screen.
    // For example, history [/, /mcq, /mcq/session] gives both mcq entries for "mcq". Unregistered
    // screens still count toward their stack.
    for (qsizetype i = m_history.size() - 1; i >= 0; --i) {
        const RouteMatch &m = m_history.at(i);
        if (m.isNotFound() || m.screen->stack != stack)
            break;
        out.prepend(m);
    }
    return out;
}

} // namespace korvana::frame
