/*
 * Fetches the update manifest, downloads and signature-checks the offered file, and puts it in
 * place for the running platform. check() turns the manifest into an UpdateHandle through
 * handleFromManifest. download() writes the file into a temporary folder under downloadDir and
 * keeps it only when verifyDownload accepts the signature. install() works from the handle's
 * downloadedPath: it hands the file to prepare() on a single low-priority worker thread, then
 * launches the result through InstallHooks and exits. Failures travel as message strings;
 * UpdateError from the manifest parser is caught inside check().
 */
#include "HostUpdater.h"
#include "LogCategories.h"

#include "Minisign.h"
#include "Semver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>

#include <filesystem>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using korvana::log::lcUpdater; // the program's one "korvana.updater" category

namespace korvana::updater {

namespace {

QString archName()
{
    // Qt reports architectures in its own spelling; the two renamed here become the names used in
    // platform keys, while others such as x86_64 pass through unchanged.
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("i686");
    return arch;
}

QString safeFileName(const QUrl &url)
{
    // Only the last segment of the URL path is used, so a path /releases/app.tar.gz writes
    // app.tar.gz; an empty name (a path ending in a slash) or one starting with a dot falls back
    // to update.bin.
    const QString name = QFileInfo(url.path()).fileName();
    if (name.isEmpty() || name.startsWith(u'.'))
        return QStringLiteral("update.bin");
    return name;
}

// Replies are resumed from inside their own signals: they must be deleted later, never directly.
struct LaterDeleter {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;

void removeTree(const QString &path)
{
    // Handles both a folder and a single file; a path that does not exist is left alone.
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else if (QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace

HostUpdaterConfig HostUpdaterConfig::forThisProgram()
{
    // installTarget stays empty except on Linux, and prepare() has no branch for the macOS kind
    // "app", so install() there answers that the installation cannot be updated automatically.
    HostUpdaterConfig c;
    c.arch = archName();
    c.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Every download folder sits under this one directory in the system's temporary location.
    c.downloadDir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                        .filePath(QStringLiteral("korvana-updates"));
#if defined(Q_OS_WIN)
    c.platform = QStringLiteral("windows");
#ifdef KORVANA_WINDOWS_INSTALLER
    // The build may name the Windows installer kind, for example msi; otherwise nsis is assumed.
    c.installerKind = QStringLiteral(KORVANA_WINDOWS_INSTALLER);
#else
    c.installerKind = QStringLiteral("nsis");
#endif
#elif defined(Q_OS_MACOS)
    c.platform = QStringLiteral("darwin");
    c.installerKind = QStringLiteral("app");
#else
    c.platform = QStringLiteral("linux");
    // An AppImage run sets APPIMAGE to its own file; otherwise the program runs from an extracted tree.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty()) {
        c.installerKind = QStringLiteral("appimage");
        c.installTarget = appImage;
    } else {
        c.installerKind = QStringLiteral("tar");
        // For the tar kind the target is the executable's folder, the whole tree that
        // installLinuxTree swaps.
        c.installTarget = QCoreApplication::applicationDirPath();
    }
#endif
    return c;
}

QStringList HostUpdaterConfig::platformKeys() const
{
    // The more specific key comes first so handleFromManifest prefers it: linux, x86_64 and tar
    // give linux-x86_64-tar, then linux-x86_64.
    const QString base = platform + u'-' + arch;
    return { base + u'-' + installerKind, base };
}

InstallHooks InstallHooks::system()
{
    // startDetached lets the started program outlive this process; exit(0) asks the event loop to
    // end rather than stopping the process on the spot.
    return { [](const QString &program, const QStringList &args) { return QProcess::startDetached(program, args); },
        [] { QCoreApplication::exit(0); } };
}

bool isAllowedDownloadUrl(const QUrl &url)
{
    // Invalid URLs and those without a host fail before the scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http only to this machine, where the development service runs; the signature still decides.
    const QHostAddress address(url.host());
    return url.scheme() == QLatin1String("http") && (address.isLoopback() || url.host() == QLatin1String("localhost"));
}

std::optional<UpdateHandle> handleFromManifest(
    const QJsonObject &manifest, const QStringList &platformKeys, const QString &currentVersion)
{
    const QString version = manifest.value(QLatin1String("version")).toString();
    // A version that coerceVersion rejects makes the whole manifest an error, not merely no
    // update.
    if (!coerceVersion(version))
        throw UpdateError(QStringLiteral("The update manifest has no valid version."));
    // When versionLower does not find the running version lower than the offered one, nothing is
    // offered and no further field is examined.
    if (!versionLower(currentVersion, version))
        return std::nullopt;

    QJsonObject entry;
    const QJsonObject platforms = manifest.value(QLatin1String("platforms")).toObject();
    // With a platforms object, the first of platformKeys present wins; no matching entry means no
    // update for this machine, not an error. Without one, the manifest itself carries url and
    // signature.
    if (manifest.contains(QLatin1String("platforms"))) {
        for (const QString &key : platformKeys) {
            if (platforms.contains(key)) {
                entry = platforms.value(key).toObject();
                break;
            }
        }
        if (entry.isEmpty())
            return std::nullopt;
    } else {
        entry = manifest;
    }
    // StrictMode makes a malformed address invalid, so isAllowedDownloadUrl rejects it instead of
    // accepting a tolerant reading.
    const QUrl url(entry.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QString signature = entry.value(QLatin1String("signature")).toString().trimmed();
    if (!isAllowedDownloadUrl(url))
        throw UpdateError(QStringLiteral("The update manifest has no usable download address."));
    if (signature.isEmpty())
        throw UpdateError(QStringLiteral("The update manifest has no signature."));

    UpdateHandle h;
    h.version = version;
    h.currentVersion = currentVersion;
    // pub_date and notes are optional; absent ones become empty strings.
    h.date = manifest.value(QLatin1String("pub_date")).toString();
    h.body = manifest.value(QLatin1String("notes")).toString();
    h.url = url;
    // The trimmed signature text is kept as bytes for minisign::verifyFile; downloadedPath stays
    // empty here.
    h.signature = signature.toUtf8();
    return h;
}

HostUpdater::HostUpdater(HostUpdaterConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_hooks(InstallHooks::system())
    , m_nam(new QNetworkAccessManager(this))
{
}

HostUpdater::~HostUpdater() = default;

QCoro::Task<HostUpdater::CheckResult> HostUpdater::check(QString currentVersion)
{
    // The key is sent only when configured, both as apikey and as a bearer token.
    QNetworkRequest request(m_config.endpoint);
    request.setRawHeader("Accept", "application/json");
    if (!m_config.anonKey.isEmpty()) {
        request.setRawHeader("apikey", m_config.anonKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + m_config.anonKey.toUtf8());
    }
    // The transfer is aborted after 30 seconds in which no data moves.
    request.setTransferTimeout(30'000);
    // ReplyPtr schedules the reply's deletion when the coroutine leaves on any path.
    ReplyPtr reply(m_nam->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 204 means the service has nothing to offer: an empty result with no error.
    if (status == 204)
        co_return CheckResult {};
    // The message shows the HTTP status when there was one, e.g. (404), and the network error text
    // when no response arrived and the status reads 0.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return CheckResult { std::nullopt,
            QStringLiteral("Could not fetch the update manifest (%1).")
                .arg(status ? QString::number(status) : reply->errorString()) };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    // An array and a parse failure both leave doc without an object.
    if (!doc.isObject())
        co_return CheckResult { std::nullopt, QStringLiteral("The update manifest is not valid JSON.") };
    try {
        // UpdateError from handleFromManifest becomes the result's error text, so callers never
        // see an exception.
        co_return CheckResult { handleFromManifest(doc.object(), m_config.platformKeys(), currentVersion), {} };
    } catch (const UpdateError &e) {
        co_return CheckResult { std::nullopt, e.message() };
    }
}

QCoro::Task<HostUpdater::DownloadResult> HostUpdater::download(
    UpdateHandle handle, std::function<void(const DownloadEvent &)> onEvent)
{
    // The address and the public key are checked before any folder or file is created, so these
    // failures leave nothing on disk.
    if (!isAllowedDownloadUrl(handle.url))
        co_return DownloadResult { {}, QStringLiteral("The update address is not allowed.") };
    const auto key = minisign::parsePublicKey(m_config.publicKey);
    if (!key)
        co_return DownloadResult { {}, QStringLiteral("No valid update public key is configured.") };

    QDir().mkpath(m_config.downloadDir);
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder when it goes out
    // of scope unless autoRemove is turned off, so every early return below cleans up; file is
    // declared after folder and is therefore closed before the folder is removed.
    QTemporaryDir folder(QDir(m_config.downloadDir).filePath(QStringLiteral("download-XXXXXX")));
    if (!folder.isValid())
        co_return DownloadResult { {}, QStringLiteral("Could not create a folder for the download.") };
    const QString path = folder.filePath(safeFileName(handle.url));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        co_return DownloadResult { {}, QStringLiteral("Could not write the download: %1").arg(file.errorString()) };

    QNetworkRequest request(handle.url);
    request.setTransferTimeout(60'000);
    ReplyPtr reply(m_nam->get(request));
    // started ensures a single Started event; writeFailed carries a short write seen inside the
    // signal handler, which cannot return an error itself.
    bool started = false;
    bool writeFailed = false;
    auto start = [&] {
        if (started)
            return;
        started = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // contentLength is the Content-Length header when the server sent one, else empty.
        onEvent({ DownloadEvent::Started, length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt,
            0 });
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        // Bodies of non-2xx replies, such as an error page, are neither written nor reported; the
        // status check after finishing turns them into a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;
        start();
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size())
            writeFailed = true;
        onEvent({ DownloadEvent::Progress, std::nullopt, chunk.size() });
    });
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return DownloadResult { {},
            QStringLiteral("The update download failed (%1).")
                .arg(status ? QString::number(status) : reply->errorString()) };
    // A reply whose data arrived without any readyRead still gets its Started event here, before
    // the remaining bytes are written.
    start();
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty()) {
        file.write(rest);
        onEvent({ DownloadEvent::Progress, std::nullopt, rest.size() });
    }
    file.close();
    // Closing flushes the file, so buffered write errors surface in file.error() only after
    // close().
    if (writeFailed || file.error() != QFileDevice::NoError)
        co_return DownloadResult { {}, QStringLiteral("Could not write the download.") };
    onEvent({ DownloadEvent::Finished, std::nullopt, 0 });

    // The signature is checked only once the whole file is on disk and closed.
    const QString refused = co_await verifyDownload(path, handle.signature);
    if (!refused.isEmpty()) {
        qCWarning(lcUpdater) << "refused update" << handle.version << ":" << refused;
        co_return DownloadResult { {}, refused }; // the folder and the file go away with `folder`
    }
    // Kept on success: the folder now lives until close() removes it.
    folder.setAutoRemove(false);
    co_return DownloadResult { path, {} };
}

void HostUpdater::close(UpdateHandle &handle)
{
    // The folder removed is the file's parent, the download-XXXXXX folder download() created,
    // taking the file with it; clearing the path makes a second close do nothing.
    if (!handle.downloadedPath.isEmpty())
        removeTree(QFileInfo(handle.downloadedPath).absolutePath());
    handle.downloadedPath.clear();
}

namespace {

// The updater's own worker, below normal CPU priority: on a busy machine the interface thread wins over
// hashing and unpacking, and the tar process started from the worker inherits the lower priority.
QThreadPool *backgroundPool()
{
    // One thread, so verification and preparation run one after another; the pool is created once,
    // on first use, and never deleted.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

void lowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    // Niceness 10 applies to the calling worker thread only, since gettid names that thread; on
    // other platforms the priority is unchanged.
    setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
#endif
}

} // namespace

QFuture<QString> HostUpdater::verifyInBackground(
    const QString &path, const QByteArray &signature, const minisign::PublicKey &key)
{
    // The lambda captures copies of path, signature and key, so the caller's arguments need not
    // outlive the job.
    return QtConcurrent::run(backgroundPool(), [path, signature, key] {
        lowerThisThreadsPriority();
        return minisign::verifyFile(path, signature, key);
    });
}

QFuture<HostUpdater::Prepared> HostUpdater::prepareInBackground(
    const HostUpdaterConfig &config, const QString &file, const QStringList &arguments)
{
    // config is copied into the job, so the work does not depend on this object staying alive.
    return QtConcurrent::run(backgroundPool(), [config, file, arguments] {
        lowerThisThreadsPriority();
        return prepare(config, file, arguments);
    });
}

QCoro::Task<QString> HostUpdater::verifyDownload(QString path, QByteArray signature)
{
    // The key is parsed from m_config each time; a key that does not parse refuses every file.
    const auto key = minisign::parsePublicKey(m_config.publicKey);
    if (!key)
        co_return QStringLiteral("No valid update public key is configured.");
    // Futures are made outside the coroutine body and awaited by name: GCC 12 mishandles temporaries
    // with destructors inside a co_await expression.
    const QFuture<QString> verifying = verifyInBackground(path, signature, *key);
    const QString refused = co_await verifying;
    co_return refused;
}

QCoro::Task<QString> HostUpdater::install(UpdateHandle handle)
{
    const QString file = handle.downloadedPath;
    // An empty downloadedPath, or a file removed since, for example by close(), stops here before
    // anything is prepared.
    if (file.isEmpty() || !QFileInfo::exists(file))
        co_return QStringLiteral("The update has not been downloaded.");
    // The worker gets copies: this object may go away while it runs.
    const QPointer<HostUpdater> self(this);
    // mid(1) drops the program's own path so the restarted program gets the same remaining
    // arguments.
    const QFuture<Prepared> preparing = prepareInBackground(m_config, file, QCoreApplication::arguments().mid(1));
    const Prepared prepared = co_await preparing;
    if (!prepared.error.isEmpty())
        co_return prepared.error;
    // If this object was destroyed while the worker ran, its hooks are gone, so nothing is
    // launched and the process does not exit.
    if (!self)
        co_return QStringLiteral("The update was cancelled.");
    if (!m_hooks.launch(prepared.program, prepared.args)) {
        // For tar and appimage, prepare() has already replaced the program by this point, so the
        // message says so; for the installer kinds nothing has run yet.
        const bool replaced
            = m_config.installerKind == QLatin1String("tar") || m_config.installerKind == QLatin1String("appimage");
        co_return replaced ? QStringLiteral("The update is installed but the program could not be started again.")
                           : QStringLiteral("Could not start the installer.");
    }
    qCInfo(lcUpdater) << "installing" << handle.version << "and leaving";
    // exitProcess runs only after a successful launch; the empty result reaches the caller only if
    // the hook returns.
    m_hooks.exitProcess();
    co_return QString();
}

HostUpdater::Prepared HostUpdater::prepare(
    const HostUpdaterConfig &config, const QString &file, const QStringList &arguments)
{
    const QString kind = config.installerKind;
    // nsis runs the downloaded installer itself; msi hands the file to msiexec with a native path.
    if (kind == QLatin1String("nsis")) {
        // Passive mode with the program started again once installed.
        return { file, { QStringLiteral("/P"), QStringLiteral("/R") }, {} };
    }
    if (kind == QLatin1String("msi")) {
        return { QStringLiteral("msiexec.exe"),
            { QStringLiteral("/i"), QDir::toNativeSeparators(file), QStringLiteral("/passive"),
                QStringLiteral("/promptrestart"), QStringLiteral("AUTOLAUNCHAPP=True") },
            {} };
    }
    if (kind == QLatin1String("tar"))
        return installLinuxTree(config, file, arguments);
    if (kind == QLatin1String("appimage"))
        return installAppImage(config, file, arguments);
    // Any kind without a branch, including the macOS kind app, ends here.
    return { {}, {}, QStringLiteral("This installation cannot be updated automatically.") };
}

HostUpdater::Prepared HostUpdater::installLinuxTree(
    const HostUpdaterConfig &config, const QString &archive, const QStringList &arguments)
{
    const auto failed = [](const QString &message) { return Prepared { {}, {}, message }; };
    // cleanPath drops a trailing slash so the siblings sit beside the folder: /opt/app/ gives
    // /opt/app.new and /opt/app.old. An empty path or / is refused before anything is created.
    const QString root = QDir::cleanPath(config.installTarget);
    if (root.isEmpty() || root == QLatin1String("/") || !QFileInfo(root).isDir())
        return failed(QStringLiteral("The installed program's folder is unknown."));
    const QString staging = root + QStringLiteral(".new");
    const QString previous = root + QStringLiteral(".old");
    // Leftovers from an earlier attempt are cleared so the staging folder holds only this
    // archive's files.
    removeTree(staging);
    if (!QDir().mkpath(staging))
        return failed(QStringLiteral("Could not prepare the new version's folder."));

    QProcess tar;
    // --no-same-owner makes the unpacked files belong to the user running the update rather than
    // the owners recorded in the archive.
    tar.start(QStringLiteral("tar"),
        { QStringLiteral("-xzf"), archive, QStringLiteral("-C"), staging, QStringLiteral("--no-same-owner") });
    // Up to 120 seconds; a timeout, a crash or a nonzero exit all discard the staging folder and
    // report tar's error output.
    if (!tar.waitForFinished(120'000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(tar.readAllStandardError()).trimmed();
        removeTree(staging);
        return failed(QStringLiteral("Could not unpack the update: %1").arg(why));
    }
    const QFileInfo exe(QDir(staging).filePath(config.executableName));
    // The archive must put the executable at its top level, not inside a subfolder, or the swap
    // would leave no program to start.
    if (!exe.isFile() || !exe.isExecutable()) {
        removeTree(staging);
        return failed(QStringLiteral("The update does not contain the program."));
    }

    // Swap the trees with two renames; a running program keeps its open files on Linux.
    removeTree(previous);
    std::error_code ec;
    std::filesystem::rename(root.toStdString(), previous.toStdString(), ec);
    if (ec) {
        removeTree(staging);
        return failed(QStringLiteral("Could not replace the program: %1").arg(QString::fromStdString(ec.message())));
    }
    // If the second rename fails, the old tree is renamed back to root so the program's folder
    // exists again.
    std::filesystem::rename(staging.toStdString(), root.toStdString(), ec);
    if (ec) {
        std::error_code undo;
        std::filesystem::rename(previous.toStdString(), root.toStdString(), undo);
        return failed(QStringLiteral("Could not replace the program: %1").arg(QString::fromStdString(ec.message())));
    }
    removeTree(previous);
    // The restart target is the new executable in the original folder, with the arguments
    // install() collected.
    return { QDir(root).filePath(config.executableName), arguments, {} };
}

HostUpdater::Prepared HostUpdater::installAppImage(
    const HostUpdaterConfig &config, const QString &file, const QStringList &arguments)
{
    const auto failed = [](const QString &message) { return Prepared { {}, {}, message }; };
    const QString target = config.installTarget;
    // The target must be an existing file: the AppImage this process was started from.
    if (target.isEmpty() || !QFileInfo(target).isFile())
        return failed(QStringLiteral("The installed program's file is unknown."));
    const QString staging = target + QStringLiteral(".new");
    // The copy goes beside the target so the final rename stays on the same file system.
    QFile::remove(staging);
    if (!QFile::copy(file, staging))
        return failed(QStringLiteral("Could not write the new version."));
    // Gives the copy mode 0755: readable and executable by everyone, writable by the owner.
    QFile::setPermissions(staging,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    std::error_code ec;
    std::filesystem::rename(staging.toStdString(), target.toStdString(), ec); // atomic replace
    if (ec) {
        QFile::remove(staging);
        return failed(QStringLiteral("Could not replace the program: %1").arg(QString::fromStdString(ec.message())));
    }
    // The same path now holds the new AppImage, started again with the collected arguments.
    return { target, arguments, {} };
}

} // namespace korvana::updater
