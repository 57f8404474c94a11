/*
 * Keeps an in-memory key/value copy for reads and passes writes to SQLite on a private writer
 * thread. The constructor starts a Writer, which opens the database on its own thread and hands
 * the loaded rows back through a promise; the constructor waits for them. After that, setString,
 * remove and wipe update m_values on the caller's thread and enqueue an Op. The writer swaps out
 * the whole queue, commits it as one transaction and advances m_committed, which flush() waits on.
 * If opening fails, m_open stays false, every write returns false and reads see an empty store.
 */
#include "LocalStore.h"
#include "CompositionRoot.h"

#include "AppVisibility.h"
#include "JsonText.h"
#include "Log.h"

#include <korvana/buildinfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace korvana {

namespace {
// The process-wide store returned by instance(). The destructor clears it only when it points at
// the store being destroyed.
LocalStore *g_instance = nullptr;

QString scope()
{
    return QStringLiteral("Storage");
}
} // namespace

// Owns the SQLite connection on its own thread. Pending writes are kept one per key (a newer write to
// a key replaces the older one still waiting, a wipe drops everything before it), so what the writer
// takes in one go and commits as one transaction turns the file into the in-memory store as it was at
// that moment. The queue never holds more than one value per key, however fast values change.
class LocalStore::Writer {
public:
    // Set carries a key and a value, Remove only a key, and Wipe neither; the kind decides which
    // fields commit() reads.
    struct Op {
        enum Kind { Set, Remove, Wipe } kind;
        QString key;
        QString value;
    };
    // What open() read from the table. When ok is false, the file could not be opened or prepared,
    // and values is empty.
    struct Loaded {
        bool ok = false;
        QHash<QString, QString> values;
    };

    // The connection name is unique per Writer because QSqlDatabase keys connections by name, so
    // two stores in one process never share one.
    explicit Writer(const QString &path)
        : m_path(path)
        , m_connection(QStringLiteral("korvana-local-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Members are all constructed before this body runs, so the thread sees every field
        // initialised, including the promise and the mutex.
        m_thread = std::thread([this] { run(); });
    }

    // m_stop is set under the lock so serve() cannot miss it between its check and its wait.
    // serve() still commits whatever is queued before returning, so join() waits for that last
    // commit.
    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Blocks until the writer thread has opened and read the database. It may be called only once,
    // because a promise's future can be taken only once.
    Loaded takeLoaded() { return m_loaded.get_future().get(); }

    void enqueue(Op op)
    {
        {
            std::lock_guard lock(m_mutex);
            // A wipe makes every earlier pending write moot, so those writes are dropped and the
            // wipe starts a fresh queue; later writes queue behind it.
            if (op.kind == Op::Wipe) {
                m_queue.clear();
                m_index.clear();
                m_queue.push_back(std::move(op));
            } else if (const auto it = m_index.constFind(op.key); it != m_index.constEnd()) {
                m_queue[*it] = std::move(op);
            } else {
                m_index.insert(op.key, m_queue.size());
                m_queue.push_back(std::move(op));
            }
            // Replaced writes are counted too, so flush() targets and m_committed use the same
            // scale.
            ++m_queued;
        }
        m_wake.notify_one();
    }

    bool flush()
    {
        std::unique_lock lock(m_mutex);
        // Only writes accepted before this call are waited for; writes made during the wait do not
        // extend it.
        const quint64 target = m_queued;
        // m_finished releases the wait once the writer thread has exited, after a failed open or
        // at shutdown, so flush() cannot hang.
        m_done.wait(lock, [&] { return m_committed >= target || m_finished; });
        const bool ok = !m_failed && m_committed >= target;
        // Clearing the flag means a failure is reported only by the first flush() after it.
        m_failed = false;
        return ok;
    }

    // Atomics let any thread read these while the writer updates them. The three values are loaded
    // one by one, so they may come from slightly different moments.
    WriteStats stats() const { return { m_transactions.load(), m_statements.load(), m_bytes.load() }; }

private:
    // The database handle is scoped so it is destroyed before removeDatabase(), which needs no
    // live handle to the connection.
    void run()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            Loaded loaded = open(db);
            const bool ok = loaded.ok;
            // The promise is fulfilled before serving, whether or not the open succeeded, so the
            // constructor never waits forever. On failure the thread skips serve() and finishes.
            m_loaded.set_value(std::move(loaded));
            if (ok)
                serve(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_done.notify_all();
    }

    Loaded open(QSqlDatabase &db)
    {
        Loaded loaded;
        if (!db.open()) {
            logError(scope(), QStringLiteral("Cannot open the local store"), db.lastError().text());
            return loaded;
        }
        // Restricts the file to its owner before any row is read or written.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QSqlQuery q(db);
        // Write-ahead log with full syncs: a commit is either wholly there after a crash or not at all.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // A statement waits up to two seconds for a lock held by another connection before it
        // fails.
        q.exec(QStringLiteral("PRAGMA busy_timeout=2000"));
        if (!q.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"))
            || !q.exec(QStringLiteral("SELECT key, value FROM kv"))) {
            logError(scope(), QStringLiteral("Cannot prepare the local store"), q.lastError().text());
            return loaded;
        }
        while (q.next()) {
            QString value = q.value(1).toString();
            if (value.isNull())
                value = QStringLiteral(""); // present but empty, unlike an absent key
            loaded.values.insert(q.value(0).toString(), value);
        }
        loaded.ok = true;
        return loaded;
    }

    void serve(QSqlDatabase &db)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The predicate is rechecked under the lock, so a notify that races with enqueue() or
            // the stop request is not lost.
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping, nothing left
            std::vector<Op> batch;
            // Swapping takes the whole queue at once and leaves an empty one, so enqueue() keeps
            // filling it while this batch commits unlocked.
            batch.swap(m_queue);
            m_index.clear();
            // Read while still locked, so upto counts exactly this batch plus every earlier write.
            const quint64 upto = m_queued;
            lock.unlock();
            bool ok = commit(db, batch);
            if (!ok) {
                // Another process holding the file past the busy time-out: once more before giving up.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ok = commit(db, batch);
            }
            lock.lock();
            if (!ok)
                m_failed = true;
            // m_committed advances even when both tries fail. The batch is then dropped, m_failed
            // tells the next flush(), and waiters on these writes are released.
            m_committed = upto;
            m_done.notify_all();
        }
    }

    // Runs the whole batch in one transaction. Any failed statement rolls everything back, so a
    // batch lands entirely or not at all.
    bool commit(QSqlDatabase &db, const std::vector<Op> &batch)
    {
        if (!db.transaction()) {
            logError(scope(), QStringLiteral("Cannot write the local store"), db.lastError().text());
            return false;
        }
        QSqlQuery set(db);
        // An upsert, so one prepared statement both inserts new keys and overwrites existing ones.
        set.prepare(QStringLiteral("INSERT INTO kv (key, value) VALUES (?, ?) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
        quint64 statements = 0;
        quint64 bytes = 0;
        for (const Op &op : batch) {
            bool ok = false;
            QSqlQuery *q = nullptr;
            switch (op.kind) {
            case Op::Set:
                set.bindValue(0, op.key);
                set.bindValue(1, op.value);
                ok = set.exec();
                q = &set;
                // Adds the UTF-8 length of the key plus the value: key "local" (5 bytes) with
                // value "np" (2 bytes) adds 7.
                bytes += quint64(op.key.toUtf8().size() + op.value.toUtf8().size());
                break;
            case Op::Remove:
                remove.bindValue(0, op.key);
                ok = remove.exec();
                q = &remove;
                bytes += quint64(op.key.toUtf8().size());
                break;
            case Op::Wipe: {
                QSqlQuery wipe(db);
                ok = wipe.exec(QStringLiteral("DELETE FROM kv"));
                if (!ok)
                    logError(scope(), QStringLiteral("Failed to wipe the local store"), wipe.lastError().text());
                break;
            }
            }
            // Failed statements are counted here as well, but the totals below grow only after a
            // successful commit, so a rolled-back batch adds nothing.
            ++statements;
            if (!ok) {
                if (q)
                    logError(scope(), QStringLiteral("Failed to write ") + op.key, q->lastError().text());
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            logError(scope(), QStringLiteral("Failed to commit the local store"), db.lastError().text());
            db.rollback();
            return false;
        }
        m_transactions += 1;
        m_statements += statements;
        m_bytes += bytes;
        return true;
    }

    const QString m_path;
    const QString m_connection;
    std::thread m_thread;
    std::promise<Loaded> m_loaded;

    std::mutex m_mutex;
    std::condition_variable m_wake; // the writer: work or stop
    std::condition_variable m_done; // flush(): a batch committed
    std::vector<Op> m_queue;
    QHash<QString, size_t> m_index; // key → its pending write in m_queue
    quint64 m_queued = 0; // writes accepted
    quint64 m_committed = 0; // writes on disk (or failed)
    bool m_stop = false;
    bool m_failed = false;
    bool m_finished = false;

    std::atomic<quint64> m_transactions { 0 };
    std::atomic<quint64> m_statements { 0 };
    std::atomic<quint64> m_bytes { 0 };
};

QString LocalStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QString::fromLatin1(buildinfo::identifier) + QStringLiteral("/local-store.sqlite");
}

LocalStore::LocalStore(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path.isEmpty() ? defaultPath() : path)
{
    // The folder is created first, because SQLite creates the file but not any missing parent
    // folders.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_writer = std::make_unique<Writer>(m_path);
    // Blocks until the writer thread has loaded the table, so reads are valid as soon as the
    // constructor returns.
    Writer::Loaded loaded = m_writer->takeLoaded();
    m_open = loaded.ok;
    m_values = std::move(loaded.values);
}

LocalStore::~LocalStore()
{
    // Cleared only when this store is the installed one, so destroying another store leaves an
    // instance set with setInstance() in place.
    if (g_instance == this)
        g_instance = nullptr;
    m_writer.reset(); // commits what is queued, then closes
}

QString LocalStore::getString(const QString &key) const
{
    // An absent key gives a null QString, which tells absence apart from a stored empty string.
    return m_values.value(key);
}

bool LocalStore::setString(const QString &key, const QString &value)
{
    if (!m_open)
        return false;
    // A null value is stored as an empty string, which satisfies the value column's NOT NULL and
    // still reads back as present.
    const QString stored = value.isNull() ? QStringLiteral("") : value;
    // The in-memory copy changes before the write is queued, so the next getString() already sees
    // it while the disk lags behind.
    m_values.insert(key, stored);
    m_writer->enqueue({ Writer::Op::Set, key, stored });
    emit changed(key);
    return true;
}

bool LocalStore::remove(const QString &key)
{
    if (!m_open)
        return false;
    // Absent here means absent on disk once the queue is written: nothing to delete.
    if (m_values.remove(key))
        m_writer->enqueue({ Writer::Op::Remove, key, {} });
    emit changed(key);
    return true;
}

bool LocalStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

QStringList LocalStore::allKeys() const
{
    QStringList keys = m_values.keys();
    // Sorted because QHash order is arbitrary, so callers get a stable order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool LocalStore::wipe()
{
    if (!m_open)
        return false;
    m_values.clear();
    m_writer->enqueue({ Writer::Op::Wipe, {}, {} });
    emit wiped();
    return true;
}

bool LocalStore::flush()
{
    // A store that failed to open reports false without touching the writer.
    return m_open && m_writer->flush();
}

void LocalStore::followLifecycle(AppVisibility &visibility)
{
    // Queued: whatever reacts to the hiding first (a pending practice attempt written, the tracking
    // session's end queued) is in the queue before the flush waits for it.
    connect(
        &visibility, &AppVisibility::visibleChanged, this,
        [this](bool visible) {
            if (!visible)
                flush();
        },
        Qt::QueuedConnection);
    // Without an application object, only the visibility hook is connected.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

LocalStore::WriteStats LocalStore::writeStats() const
{
    return m_writer->stats();
}

QJsonValue LocalStore::getItem(const QString &key) const
{
    const QString text = getString(key);
    // An absent key gives Null rather than Undefined. Stored text that is not exactly one JSON
    // value also gives Null.
    if (text.isNull())
        return QJsonValue::Null;
    bool ok = false;
    const QJsonValue v = json::parse(text.toUtf8(), &ok);
    return ok ? v : QJsonValue(QJsonValue::Null);
}

bool LocalStore::setItem(const QString &key, const QJsonValue &value)
{
    // Stored as compact JSON text, so true becomes "true" and 42 becomes "42", and getItem() reads
    // back the same value.
    return setString(key, QString::fromUtf8(json::compact(value)));
}

bool LocalStore::setNumber(const QString &key, double value)
{
    // Seventeen significant digits reproduce any double exactly; 0.1 is written as
    // 0.10000000000000001.
    return setString(key, QString::number(value, 'g', 17));
}

bool LocalStore::setBool(const QString &key, bool value)
{
    return setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

LocalStore &LocalStore::instance()
{
    // Created on first request at the default path and tied to appVisibility(), so it flushes when
    // the window hides or the program quits.
    if (!g_instance) {
        composition::lazyCreation("LocalStore");
        g_instance = new LocalStore();
        g_instance->followLifecycle(appVisibility());
    }
    return *g_instance;
}

void LocalStore::setInstance(LocalStore *store)
{
    // Takes no ownership and deletes no previous store. Passing nullptr makes the next instance()
    // call create a fresh default store.
    g_instance = store;
}

} // namespace korvana
