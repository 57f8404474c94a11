/*
 * Turns changes of screen path and of application state into error-reporting breadcrumbs,
 * remembering the last path and state so that only real transitions are recorded.
 * followApplicationState() seeds the state from the running application without a breadcrumb, then
 * routes later changes through setAppState().
 */
#include "ScreenTracking.h"

#include "ErrorReporter.h"

#include <QGuiApplication>

namespace korvana::home {

ScreenTracking::ScreenTracking(QObject *parent)
    : QObject(parent)
{
}

QString ScreenTracking::stateName(Qt::ApplicationState state)
{
    // Hidden and suspended both become background, so a switch between the two is no change for
    // setAppState().
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("active");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        break;
    }
    return QStringLiteral("background");
}

void ScreenTracking::setPath(const QString &path)
{
    // A null m_path means no path has been recorded yet, so even a first empty path passes here,
    // because Qt compares a null string and an empty one as equal, and it is logged as coming from
    // initial.
    if (path == m_path && !m_path.isNull())
        return;
    const QString from = m_path.isNull() ? QStringLiteral("initial") : m_path;
    // A null path is stored as empty so that m_path is never null after the first call.
    m_path = path.isNull() ? QStringLiteral("") : path;
    sentry::addBreadcrumb(QStringLiteral("Navigate: %1 → %2").arg(from, m_path), QStringLiteral("navigation"));
}

void ScreenTracking::setAppState(const QString &state)
{
    if (state == m_state)
        return;
    // An empty stored state, the value before any seeding, is reported as initial.
    const QString from = m_state.isEmpty() ? QStringLiteral("initial") : m_state;
    m_state = state;
    sentry::addBreadcrumb(QStringLiteral("AppState: %1 → %2").arg(from, state), QStringLiteral("app.lifecycle"));
}

void ScreenTracking::followApplicationState()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The starting state is stored silently, so the first breadcrumb comes only with a real
    // change.
    m_state = stateName(QGuiApplication::applicationState());
    connect(app, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState s) { setAppState(stateName(s)); });
}

} // namespace korvana::home
