/*
 * Holds a tapped notification's target until it can be opened, then opens it. NotificationObserver
 * turns a tap's data into an address with notificationTarget, and either pushes it on the Router
 * at once or leaves it in PendingNavigationStore. Each change to the store runs
 * PendingNavigationHandler::evaluate, which keeps a single-shot timer running only while a session
 * exists and an address waits. When the timer fires, the handler consumes the address, which
 * clears the store and runs evaluate again, and pushes it. setHasSession must be called as the
 * session comes and goes, or a waiting address is never opened.
 */
#include "PendingNavigation.h"

#include "Clock.h"
#include "ErrorReporter.h"
#include "Router.h"

#include <QJsonValue>

namespace korvana::frame {

PendingNavigationStore::PendingNavigationStore(QObject *parent)
    : QObject(parent)
{
}

void PendingNavigationStore::setPendingUrl(const QString &url)
{
    // An empty but non-null text becomes a null string, because hasPending tests nullness and
    // would otherwise report an empty address as pending.
    const QString next = url.isEmpty() ? QString() : url;
    // An unchanged value emits nothing, so it does not trigger a needless evaluate.
    if (next == m_url && next.isNull() == m_url.isNull())
        return;
    m_url = next;
    emit changed();
}

QString PendingNavigationStore::consumePendingUrl()
{
    const QString url = m_url;
    // The signal fires only when something was actually taken, so consuming an empty store quietly
    // returns a null string.
    if (!m_url.isNull()) {
        m_url = QString();
        emit changed();
    }
    return url;
}

PendingNavigationHandler::PendingNavigationHandler(Router &router, PendingNavigationStore &store, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_store(store)
    , m_timer(new ClockTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        // The session is checked again at fire time and not only when the timer was started.
        if (!m_hasSession)
            return;
        const QString url = m_store.consumePendingUrl();
        if (!url.isEmpty())
            m_router.push(url);
    });
    // Every store change re-evaluates the timer, including the clear done by consumePendingUrl.
    connect(&m_store, &PendingNavigationStore::changed, this, &PendingNavigationHandler::evaluate);
}

void PendingNavigationHandler::setHasSession(bool hasSession)
{
    m_hasSession = hasSession;
    evaluate();
}

void PendingNavigationHandler::evaluate()
{
    if (m_hasSession && m_store.hasPending()) {
        // A running timer is not restarted, so repeated changes within the delay do not push the
        // firing further back.
        if (!m_timer->isActive())
            m_timer->start();
    } else {
        m_timer->stop();
    }
}

QString notificationTarget(const QJsonObject &data)
{
    // Numbers become their integer text, so {"courseId": 42} gives "/courses/42". Booleans,
    // objects and null count as absent.
    auto text = [&data](const char *key) {
        const QJsonValue v = data.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toInteger());
        return QString();
    };
    if (const QString url = text("url"); !url.isEmpty())
        return url;
    // An explicit url wins over the ids, and the ids are tried in this order, so data holding both
    // examId and noteId leads to "/exam/<examId>".
    const std::pair<const char *, const char *> routes[]
        = { { "courseId", "/courses/" }, { "examId", "/exam/" }, { "noteId", "/notes/" }, { "newsId", "/news/" } };
    for (const auto &[key, prefix] : routes) {
        if (const QString id = text(key); !id.isEmpty())
            return QLatin1String(prefix) + id;
    }
    return {};
}

NotificationObserver::NotificationObserver(Router &router, PendingNavigationStore &store, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_store(store)
{
}

void NotificationObserver::setReady(bool routerReady, bool hasSession)
{
    m_routerReady = routerReady;
    m_hasSession = hasSession;
}

QString NotificationObserver::handleTap(const QString &notificationId, const QJsonObject &data)
{
    // Taps without an id are never deduplicated. A tap whose id was seen before is ignored and
    // returns empty.
    if (!notificationId.isEmpty()) {
        if (m_handled.contains(notificationId))
            return {};
        // The id is recorded before the target is checked, so a tap that leads nowhere is still
        // marked as handled.
        m_handled.insert(notificationId);
    }
    const QString target = notificationTarget(data);
    if (target.isEmpty())
        return {};
    sentry::addBreadcrumb(QStringLiteral("Notification tap → ") + target);
    if (m_routerReady && m_hasSession) {
        m_router.push(target);
        // Clears any older pending address, so the handler will not later push a stale one on top
        // of this one.
        m_store.setPendingUrl({});
    } else {
        // Replaces any earlier pending address, so only the latest tap waits.
        m_store.setPendingUrl(target);
    }
    return target;
}

} // namespace korvana::frame
