#pragma once

#include "HostUpdater.h"

#include <QJsonValue>
#include <QObject>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace korvana::updater {

inline constexpr char dismissedVersionKey[] = "desktop.dismissed_version";

// What the updater state needs from the rest of the program.
struct DesktopUpdaterEnvironment {
    bool desktopHost = false; // running inside the native host
    QString appEnv; // the build's APP_ENV; only "production" updates
    QString currentVersion; // the host's application version
    // fetchDesktopUpdateConfig: the policy row's config_value, nothing when there is no row, or the read error.
    struct ConfigResult {
        std::optional<QJsonValue> value;
        std::optional<QString> error;
    };
    std::function<QCoro::Task<ConfigResult>()> fetchConfig;
    // The local key-value store.
    std::function<QString(const QString &key)> readValue;
    std::function<void(const QString &key, const QString &value)> writeValue;
    std::shared_ptr<HostUpdater> host;
};

// useDesktopUpdater: policy and manifest combined into one state for the start-up gates and the update card.
class DesktopUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant update READ update NOTIFY changed)
    Q_PROPERTY(QVariant progress READ progress NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool isDismissed READ isDismissed NOTIFY changed)
    Q_PROPERTY(bool isMaintenanceMode READ isMaintenanceMode NOTIFY changed)
    Q_PROPERTY(bool isUpdateRequired READ isUpdateRequired NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)

public:
    explicit DesktopUpdater(DesktopUpdaterEnvironment env, QObject *parent = nullptr);
    // Closes a held update unless an operation is still running.
    ~DesktopUpdater() override;

    QString status() const { return m_status; }
    QVariant update() const;
    QVariant progress() const { return m_progress ? QVariant(*m_progress) : QVariant(); }
    QVariant error() const { return m_error ? QVariant(*m_error) : QVariant(); }
    bool isDismissed() const { return m_isDismissed; }
    bool isMaintenanceMode() const { return m_isMaintenanceMode; }
    bool isUpdateRequired() const { return m_isUpdateRequired; }
    bool isEnabled() const;
    bool isBusy() const { return m_busy; }

    // The offered update's fields (empty version when none).
    QString offeredVersion() const { return m_offer ? m_offer->version : QString(); }
    std::optional<double> progressValue() const { return m_progress; }

    // Each ignored while another operation runs; resolves when the operation ends.
    QCoro::Task<void> checkForUpdate();
    QCoro::Task<void> install();
    Q_INVOKABLE void dismiss();

    // QML: start without waiting.
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void startInstall();

signals:
    void changed();

private:
    struct Offer {
        QString version;
        QString body;
        bool isRequired = false;
    };
    void closeHeld();
    void setIdle(bool keepMaintenance);
    void fail(const QString &message, const QString &fallback);
    void offer(const DesktopUpdatePolicy &policy, UpdateHandle found);

    DesktopUpdaterEnvironment m_env;
    QString m_status = QStringLiteral("idle");
    std::optional<Offer> m_offer;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    bool m_isDismissed = false;
    bool m_isMaintenanceMode = false;
    bool m_isUpdateRequired = false;
    bool m_busy = false;
    std::optional<UpdateHandle> m_held;
    bool m_downloaded = false;
};

} // namespace korvana::updater
