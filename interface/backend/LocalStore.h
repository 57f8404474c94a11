#pragma once

// The synchronous local key-value store (korvana::storage()), kept in SQLite in the per-user data
// folder of the program. Keys are used as given; values are text.
//
// Reads come from an in-memory copy loaded at open; writes change that copy at once and are committed
// behind, on a writer thread that owns its own connection, so the interface thread never waits for the
// disk. The writer commits everything queued since its last commit as one transaction: what is on disk
// after a crash is always the store as it was at one moment, never half a value and never a later write
// without an earlier one. Call flush() where queued writes must be on disk before going on (the window
// hides, the program quits); followLifecycle() does that for the program's store.
//
//   storage().setString("local", "np");
//   QString lang = storage().getString("local");          // null QString when absent
//   storage().setItem("tracking-store", QJsonObject{{"state", state}, {"version", 1}});
//   QJsonValue v = storage().getItem("tracking-store");   // Null on absence or bad JSON
//   storage().removeItem("tracking-store");
//   storage().wipe();                                      // everything, the stored session included
//   storage().flush();                                     // blocks until the writes above are on disk
//
// One LocalStore per database file in a process: the in-memory copy does not see other connections.

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvana {

class AppVisibility;

class LocalStore : public QObject {
    Q_OBJECT
public:
    // `path` of the database file; empty: <data folder>/<identifier>/local-store.sqlite.
    explicit LocalStore(const QString &path = {}, QObject *parent = nullptr);
    // Commits whatever is still queued.
    ~LocalStore() override;

    static QString defaultPath();
    QString path() const { return m_path; }
    bool isOpen() const { return m_open; }

    // Plain text values.
    Q_INVOKABLE QString getString(const QString &key) const; // null when absent
    Q_INVOKABLE bool setString(const QString &key, const QString &value);
    Q_INVOKABLE bool remove(const QString &key);
    Q_INVOKABLE bool contains(const QString &key) const;
    Q_INVOKABLE QStringList allKeys() const;
    Q_INVOKABLE bool wipe();

    // JSON helpers.
    QJsonValue getItem(const QString &key) const;
    bool setItem(const QString &key, const QJsonValue &value);
    bool removeItem(const QString &key) { return remove(key); }

    // Numbers as decimal text, booleans as "true"/"false".
    bool setNumber(const QString &key, double value);
    bool setBool(const QString &key, bool value);

    // Blocks until every write made so far is committed; false when a commit failed since the last flush.
    bool flush();
    // Flushes when `visibility` reports the window hidden and when the application is about to quit.
    void followLifecycle(AppVisibility &visibility);

    // What reached the database since open: transactions, statements for values, and the bytes of the
    // keys and values written (UTF-8).
    struct WriteStats {
        quint64 transactions = 0;
        quint64 statements = 0;
        quint64 bytes = 0;
    };
    WriteStats writeStats() const;

    // The process-wide store; tests may install their own.
    static LocalStore &instance();
    static void setInstance(LocalStore *store);

signals:
    void changed(const QString &key);
    void wiped();

private:
    class Writer;

    QString m_path;
    bool m_open = false;
    QHash<QString, QString> m_values;
    std::unique_ptr<Writer> m_writer;
};

inline LocalStore &storage()
{
    return LocalStore::instance();
}

} // namespace korvana
