#include "LocalStore.h"

#include "JsonText.h"
#include "Log.h"

#include <korvana/buildinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace korvana {

namespace {
LocalStore *g_instance = nullptr;
} // namespace

QString LocalStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QString::fromLatin1(buildinfo::identifier) + QStringLiteral("/local-store.sqlite");
}

LocalStore::LocalStore(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path.isEmpty() ? defaultPath() : path)
    , m_connection(QStringLiteral("korvana-local-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        logError(QStringLiteral("Storage"), QStringLiteral("Cannot open the local store"), db.lastError().text());
        return;
    }
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSqlQuery q(db);
    // Write-ahead log with full syncs: a commit is either wholly there after a crash or not at all.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=2000"));
    m_open
        = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"));
    if (!m_open)
        logError(QStringLiteral("Storage"), QStringLiteral("Cannot prepare the local store"), q.lastError().text());
}

LocalStore::~LocalStore()
{
    if (g_instance == this)
        g_instance = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString LocalStore::getString(const QString &key) const
{
    if (!m_open)
        return {};
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT value FROM kv WHERE key = ?"));
    q.addBindValue(key);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return {};
}

bool LocalStore::setString(const QString &key, const QString &value)
{
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO kv (key, value) VALUES (?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(value.isNull() ? QStringLiteral("") : value);
    if (!q.exec()) {
        logError(QStringLiteral("Storage"), QStringLiteral("Failed to write ") + key, q.lastError().text());
        return false;
    }
    emit changed(key);
    return true;
}

bool LocalStore::remove(const QString &key)
{
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(key);
    const bool ok = q.exec();
    if (ok)
        emit changed(key);
    return ok;
}

bool LocalStore::contains(const QString &key) const
{
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT 1 FROM kv WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next();
}

QStringList LocalStore::allKeys() const
{
    QStringList keys;
    if (!m_open)
        return keys;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("SELECT key FROM kv ORDER BY key")))
        while (q.next())
            keys << q.value(0).toString();
    return keys;
}

bool LocalStore::wipe()
{
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const bool ok = q.exec(QStringLiteral("DELETE FROM kv"));
    if (ok)
        emit wiped();
    return ok;
}

QJsonValue LocalStore::getItem(const QString &key) const
{
    const QString text = getString(key);
    if (text.isNull())
        return QJsonValue::Null;
    bool ok = false;
    const QJsonValue v = json::parse(text.toUtf8(), &ok);
    return ok ? v : QJsonValue(QJsonValue::Null);
}

bool LocalStore::setItem(const QString &key, const QJsonValue &value)
{
    return setString(key, QString::fromUtf8(json::compact(value)));
}

bool LocalStore::setNumber(const QString &key, double value)
{
    return setString(key, QString::number(value, 'g', 17));
}

bool LocalStore::setBool(const QString &key, bool value)
{
    return setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

LocalStore &LocalStore::instance()
{
    if (!g_instance)
        g_instance = new LocalStore();
    return *g_instance;
}

void LocalStore::setInstance(LocalStore *store)
{
    g_instance = store;
}

} // namespace korvana
