/*
 * Turns the remote update policy and the host's update check into the state the interface shows: a
 * status string, an optional offer, an error, progress, and maintenance and dismissal flags. Two
 * coroutines, checkForUpdate and install, change this state and announce it through changed().
 * m_busy lets only one of them run at a time. m_held keeps the host's update handle between the
 * check and the install, and it is closed whenever it is replaced or dropped.
 */
#include "DesktopUpdater.h"

#include "Semver.h"
#include "UpdatePolicy.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace korvana::updater {

DesktopUpdater::DesktopUpdater(DesktopUpdaterEnvironment env, QObject *parent)
    : QObject(parent)
    , m_env(std::move(env))
{
}

DesktopUpdater::~DesktopUpdater()
{
    // The held handle is closed here only when no check or install is running.
    if (!m_busy)
        closeHeld();
}

bool DesktopUpdater::isEnabled() const
{
    // Updates run only in the production desktop host, and only when both the host updater and the
    // config fetcher are present.
    return m_env.desktopHost && m_env.appEnv == QLatin1String("production") && m_env.host && m_env.fetchConfig;
}

QVariant DesktopUpdater::update() const
{
    if (!m_offer)
        return {};
    return QVariantMap { { QStringLiteral("version"), m_offer->version }, { QStringLiteral("body"), m_offer->body },
        { QStringLiteral("isRequired"), m_offer->isRequired } };
}

void DesktopUpdater::closeHeld()
{
    if (m_held)
        HostUpdater::close(*m_held);
    m_held.reset();
    m_downloaded = false;
}

void DesktopUpdater::setIdle(bool keepMaintenance)
{
    m_offer.reset();
    if (!keepMaintenance)
        m_isMaintenanceMode = false;
    m_isUpdateRequired = false;
    m_status = QStringLiteral("idle");
}

void DesktopUpdater::fail(const QString &message, const QString &fallback)
{
    if (m_held)
        HostUpdater::close(*m_held);
    m_downloaded = false;
    m_status = QStringLiteral("error");
    m_error = message.isEmpty() ? fallback : message;
}

void DesktopUpdater::offer(const DesktopUpdatePolicy &policy, UpdateHandle found)
{
    // Any earlier handle is closed before the new one is kept.
    closeHeld();
    m_held = std::move(found);
    const QString current = m_env.currentVersion;
    // For example, current "1.2.0" with a minimum of "1.3.0" makes the update required. If neither
    // version bound is above the current version, the found update is closed and nothing is
    // offered.
    const bool required = policy.minVersion && versionLower(current, *policy.minVersion);
    const bool recommended = policy.recommendedVersion && versionLower(current, *policy.recommendedVersion);
    if (!required && !recommended) {
        closeHeld();
        setIdle(false);
        return;
    }
    // The host's release notes come first; the policy's notes are the fallback.
    const QString body = !m_held->body.isEmpty() ? m_held->body : policy.notes.value_or(QString());
    m_offer = Offer { m_held->version, body, required };
    m_isUpdateRequired = required;
    m_isDismissed
        = !required && m_env.readValue && m_env.readValue(QLatin1String(dismissedVersionKey)) == m_held->version;
    m_progress.reset();
    m_status = QStringLiteral("available");
}

QCoro::Task<void> DesktopUpdater::checkForUpdate()
{
    if (!isEnabled() || m_busy)
        co_return;
    m_busy = true;
    // The updater may be destroyed while a co_await is suspended, so self is checked after each
    // one. The host pointer is copied so that the host outlives the suspension.
    const QPointer<DesktopUpdater> self(this);
    const std::shared_ptr<HostUpdater> host = m_env.host;
    const QString checkFailed = QStringLiteral("Unable to check for updates.");
    m_status = QStringLiteral("checking");
    m_error.reset();
    emit changed();

    const DesktopUpdaterEnvironment::ConfigResult config = co_await m_env.fetchConfig();
    if (!self)
        co_return;
    std::optional<DesktopUpdatePolicy> policy;
    QString failure;
    if (config.error) {
        // A config error with empty text is reported with the generic message.
        failure = config.error->isEmpty() ? checkFailed : *config.error;
    } else if (config.value) {
        try {
            policy = parseDesktopUpdateConfig(*config.value);
        } catch (const UpdateError &e) {
            failure = e.message();
        }
    }

    if (!failure.isEmpty()) {
        fail(failure, checkFailed);
    } else if (!policy) {
        setIdle(false);
    } else if (policy->isMaintenanceMode) {
        m_isMaintenanceMode = true;
        closeHeld();
        // Maintenance mode withdraws any offer but keeps the maintenance flag that setIdle would
        // otherwise clear.
        setIdle(true);
    } else if (policy->platforms.isEmpty()) {
        m_isMaintenanceMode = false;
        setIdle(true);
    } else {
        m_isMaintenanceMode = false;
        HostUpdater::CheckResult found = co_await host->check(m_env.currentVersion);
        if (!self) {
            // The updater is gone, so a handle the host just produced is closed rather than kept.
            if (found.update)
                HostUpdater::close(*found.update);
            co_return;
        }
        if (!found.error.isEmpty()) {
            fail(found.error, checkFailed);
        } else if (!found.update) {
            closeHeld();
            setIdle(false);
        } else {
            offer(*policy, std::move(*found.update));
        }
    }
    // Reached on every path where the updater still exists, so m_busy never stays set after a
    // completed check.
    m_busy = false;
    emit changed();
}

QCoro::Task<void> DesktopUpdater::install()
{
    if (!isEnabled() || m_busy || !m_held)
        co_return;
    m_busy = true;
    const QPointer<DesktopUpdater> self(this);
    const std::shared_ptr<HostUpdater> host = m_env.host;
    const QString installFailed = QStringLiteral("Unable to install the update.");
    m_status = QStringLiteral("downloading");
    m_isDismissed = false;
    m_progress.reset();
    m_error.reset();
    emit changed();

    QString failure;
    // After a successful download, a later retry skips the download and goes straight to
    // installing.
    if (!m_downloaded) {
        // Shared with the event callback, which may outlive neither this frame nor the updater.
        auto total = std::make_shared<std::optional<qint64>>();
        auto received = std::make_shared<qint64>(0);
        auto onEvent = [self, total, received](const DownloadEvent &event) {
            if (!self)
                return;
            switch (event.kind) {
            case DownloadEvent::Started:
                *total = event.contentLength && *event.contentLength > 0 ? event.contentLength : std::nullopt;
                self->m_progress = *total ? std::optional<double>(0) : std::nullopt;
                break;
            case DownloadEvent::Progress:
                *received += event.chunkLength;
                if (*total)
                    self->m_progress = std::min(100.0, double(*received) / double(**total) * 100.0);
                break;
            case DownloadEvent::Finished:
                self->m_progress = 100;
                break;
            }
            emit self->changed();
        };
        const HostUpdater::DownloadResult result = co_await host->download(*m_held, onEvent);
        if (!self)
            co_return;
        if (!result.error.isEmpty()) {
            failure = result.error;
        } else {
            m_held->downloadedPath = result.path;
            m_downloaded = true;
        }
    }
    if (failure.isEmpty()) {
        // Shown while the host unpacks on its worker thread; then it starts the installer and ends the
        // program, so a restart request has nothing left to do.
        m_status = QStringLiteral("installing");
        emit changed();
        failure = co_await host->install(*m_held);
        if (!self)
            co_return;
    }
    if (!failure.isEmpty())
        fail(failure, installFailed);
    m_busy = false;
    emit changed();
}

void DesktopUpdater::dismiss()
{
    // A required update cannot be dismissed.
    if (!m_offer || m_offer->isRequired)
        return;
    if (m_env.writeValue)
        m_env.writeValue(QLatin1String(dismissedVersionKey), m_offer->version);
    m_isDismissed = true;
    emit changed();
}

void DesktopUpdater::startCheck()
{
    // Runs checkForUpdate() without awaiting it; callers learn the outcome through changed().
    [[maybe_unused]] auto task = checkForUpdate();
}

void DesktopUpdater::startInstall()
{
    [[maybe_unused]] auto task = install();
}

} // namespace korvana::updater
