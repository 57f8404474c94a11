/*
 * Keeps string secrets by key, either in the platform credential store through QtKeychain or in a
 * JSON file readable only by the owner. The constructor chooses the backend, resolving Auto from
 * an environment variable, or on Linux and FreeBSD from whether a session bus is present. The
 * first keychain failure seen by read or write switches the store to the file for good. Values
 * that are read or written are registered with redact. Each keychain call runs one job object on
 * the coroutine frame and waits for its finished signal.
 */
#include "SecretStore.h"
#include "CompositionRoot.h"

#include "Log.h"
#include "Redact.h"
#include "SignalAwait.h"

#include <korvana/buildinfo.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

namespace korvana {

namespace {
SecretStore *g_instance = nullptr;

QString service()
{
    // Every key is stored under this one service name, taken from the build identifier.
    return QString::fromLatin1(buildinfo::identifier);
}
} // namespace

SecretStore::SecretStore(Backend backend, const QString &fileFolder, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_folder(fileFolder)
{
    // With an empty folder, the store uses the generic data location plus the build identifier.
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
            + QString::fromLatin1(buildinfo::identifier);
    if (m_backend == Backend::Auto) {
        // "file" or "keychain" forces the backend; any other value falls through to the platform
        // check.
        const QByteArray forced = qgetenv("KORVANA_SECRET_STORE");
        if (forced == "file")
            m_backend = Backend::File;
        else if (forced == "keychain")
            m_backend = Backend::Keychain;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
        // Without a session bus there is no secret service to ask (headless machines, CI).
        else if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            m_backend = Backend::File;
#endif
        else
            m_backend = Backend::Keychain;
    }
}

QString SecretStore::fallbackFile() const
{
    return m_folder + QStringLiteral("/session-secrets.json");
}

// A missing or unreadable file, or invalid JSON, gives an empty object, so it reads as holding no
// secrets.
QJsonObject SecretStore::readFile() const
{
    QFile f(fallbackFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool SecretStore::writeFile(const QJsonObject &o) const
{
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place. A failed mkpath shows up as a failed open.
    QSaveFile f(fallbackFile());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Only the user may read it; set before any byte is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}

QCoro::Task<std::optional<QString>> SecretStore::keychainRead(QString key, bool *failed)
{
    QKeychain::ReadPasswordJob job(service());
    // The job lives on the coroutine frame, so it must not delete itself.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await signalOf(&job, &QKeychain::Job::finished);
    *failed = false;
    // Not found is a normal empty result; only other errors set failed.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        *failed = true;
        co_return std::nullopt;
    }
    co_return job.textData();
}

QCoro::Task<bool> SecretStore::keychainWrite(QString key, QString value)
{
    QKeychain::WritePasswordJob job(service());
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await signalOf(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}

QCoro::Task<bool> SecretStore::keychainRemove(QString key)
{
    QKeychain::DeletePasswordJob job(service());
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await signalOf(&job, &QKeychain::Job::finished);
    // A key that is already absent counts as removed.
    co_return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    std::optional<QString> value;
    if (m_backend == Backend::Keychain) {
        bool failed = false;
        value = co_await keychainRead(key, &failed);
        // On failure the same call falls through and reads the file.
        if (failed) {
            logError(QStringLiteral("SecretStore"),
                QStringLiteral("Credential store unavailable, using the user-only file"));
            m_backend = Backend::File;
        }
    }
    if (m_backend == Backend::File) {
        const QJsonObject o = readFile();
        // A key absent from the file leaves value empty.
        if (o.contains(key))
            value = o.value(key).toString();
    }
    if (value)
        redact::registerSecret(*value);
    co_return value;
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    // Registered before storing, whichever backend ends up holding it.
    redact::registerSecret(value);
    if (m_backend == Backend::Keychain) {
        if (co_await keychainWrite(key, value))
            co_return true;
        logError(
            QStringLiteral("SecretStore"), QStringLiteral("Credential store unavailable, using the user-only file"));
        m_backend = Backend::File;
    }
    // The whole object is rewritten with the key added or replaced.
    QJsonObject o = readFile();
    o.insert(key, value);
    co_return writeFile(o);
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    // Removal does not fall back to the file when the keychain fails.
    if (m_backend == Backend::Keychain)
        co_return co_await keychainRemove(key);
    QJsonObject o = readFile();
    if (!o.contains(key))
        co_return true;
    o.remove(key);
    co_return writeFile(o);
}

SecretStore &SecretStore::instance()
{
    if (!g_instance) {
        composition::lazyCreation("SecretStore");
        // Created on first use with the default backend and folder; setInstance swaps it without
        // deleting the old store.
        g_instance = new SecretStore();
    }
    return *g_instance;
}

void SecretStore::setInstance(SecretStore *store)
{
    g_instance = store;
}

} // namespace korvana
