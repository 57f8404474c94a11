#pragma once

#include "Minisign.h"
#include "UpdatePolicy.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvana::updater {

struct HostUpdaterConfig {
    QUrl endpoint; // the backend's base URL + /functions/v1/desktop-update-manifest
    QString anonKey; // sent as apikey and bearer token
    QString publicKey; // minisign public key file, as Base64 text
    QString platform; // "windows", "linux"
    QString arch; // "x86_64", "aarch64"
    QString installerKind; // "nsis", "msi", "appimage", "tar"
    // Linux: the AppImage file or the installed tree (folder of the executable) that an update replaces.
    QString installTarget;
    QString executableName; // inside the tree
    QString downloadDir; // where downloads are kept until installed

    // The running program's values: platform, architecture, installer kind and install target.
    static HostUpdaterConfig forThisProgram();
    // "windows-x86_64-nsis" then "windows-x86_64".
    QStringList platformKeys() const;
};

// An update the manifest offers: what the interface shows and what the host downloads.
struct UpdateHandle {
    QString version;
    QString currentVersion;
    QString date;
    QString body;
    QUrl url;
    QByteArray signature;
    QString downloadedPath; // set once the file is downloaded and verified
};

struct DownloadEvent {
    enum Kind { Started, Progress, Finished } kind;
    std::optional<qint64> contentLength; // Started
    qint64 chunkLength = 0; // Progress
};

// How an install hands over: start a program detached, then end this process with status 0.
struct InstallHooks {
    std::function<bool(const QString &program, const QStringList &args)> launch;
    std::function<void()> exitProcess;
    static InstallHooks system();
};

// The host's side of updating: the manifest, the download with its signature check, the installer.
class HostUpdater : public QObject {
    Q_OBJECT
public:
    explicit HostUpdater(HostUpdaterConfig config, QObject *parent = nullptr);
    ~HostUpdater() override;

    const HostUpdaterConfig &config() const { return m_config; }
    void setInstallHooks(InstallHooks hooks) { m_hooks = std::move(hooks); }

    // Failures come back in the result, as the text the update card shows, rather than as exceptions.
    struct CheckResult {
        std::optional<UpdateHandle> update; // nothing when the manifest's version is not newer
        QString error;
    };
    QCoro::Task<CheckResult> check(QString currentVersion);
    struct DownloadResult {
        QString path; // the verified file
        QString error;
    };
    // Downloads to a private folder, reporting events, then verifies the signature.
    QCoro::Task<DownloadResult> download(UpdateHandle handle, std::function<void(const DownloadEvent &)> onEvent);
    // Checks a downloaded file against its minisign signature with the configured key. Hashing tens of
    // megabytes runs on a worker thread; the caller's thread stays free. Empty when good, else why not.
    QCoro::Task<QString> verifyDownload(QString path, QByteArray signature);
    // Puts the verified download in place (unpacking, copying and swapping on a worker thread), then
    // starts the installer or the new program and ends the process through the install hooks, on the
    // caller's thread. Answers why it could not; nothing is replaced then.
    QCoro::Task<QString> install(UpdateHandle handle);
    // Forgets a handle's downloaded file.
    static void close(UpdateHandle &handle);

private:
    // What install() runs on the worker thread: the program to start (empty: none) and its arguments.
    struct Prepared {
        QString program;
        QStringList args;
        QString error;
    };
    static Prepared prepare(const HostUpdaterConfig &config, const QString &file, const QStringList &arguments);
    static QFuture<Prepared> prepareInBackground(
        const HostUpdaterConfig &config, const QString &file, const QStringList &arguments);
    static QFuture<QString> verifyInBackground(
        const QString &path, const QByteArray &signature, const minisign::PublicKey &key);
    static Prepared installLinuxTree(
        const HostUpdaterConfig &config, const QString &archive, const QStringList &arguments);
    static Prepared installAppImage(const HostUpdaterConfig &config, const QString &file, const QStringList &arguments);

    HostUpdaterConfig m_config;
    InstallHooks m_hooks;
    QNetworkAccessManager *m_nam;
};

// Manifest → handle, or nothing when it has no entry for these keys. Throws UpdateError on a bad manifest.
std::optional<UpdateHandle> handleFromManifest(
    const QJsonObject &manifest, const QStringList &platformKeys, const QString &currentVersion);

// https, or http to this machine (a local service).
bool isAllowedDownloadUrl(const QUrl &url);

} // namespace korvana::updater
