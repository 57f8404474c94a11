#pragma once

// The synchronous local key-value store (korvana::storage()), kept in SQLite in the per-user data
// folder of the program. Keys are used as given; values are text. Every write is one transaction in a
// write-ahead-logged database, so a crash never leaves half a value behind.
//
//   storage().setString("local", "np");
//   QString lang = storage().getString("local");          // null QString when absent
//   storage().setItem("tracking-store", QJsonObject{{"state", state}, {"version", 0}});
//   QJsonValue v = storage().getItem("tracking-store");   // Null on absence or bad JSON
//   storage().removeItem("tracking-store");
//   storage().wipe();                                      // everything, the stored session included

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

namespace korvana {

class LocalStore : public QObject {
    Q_OBJECT
public:
    // `path` of the database file; empty: <data folder>/<identifier>/local-store.sqlite.
    explicit LocalStore(const QString &path = {}, QObject *parent = nullptr);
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

    // The process-wide store; tests may install their own.
    static LocalStore &instance();
    static void setInstance(LocalStore *store);

signals:
    void changed(const QString &key);
    void wiped();

private:
    QString m_path;
    QString m_connection;
    bool m_open = false;
};

inline LocalStore &storage()
{
    return LocalStore::instance();
}

} // namespace korvana
