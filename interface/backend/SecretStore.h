#pragma once

// Secrets (session tokens) in the OS credential store through QtKeychain. Where no credential store
// runs (headless machines, CI) they go to a file only the user may read (0600) in the data folder.
// Every secret read or written is registered with korvana::redact so no log line can carry it.
//
//   co_await secretStore().write("sb-127-auth-token", tokensJson);
//   std::optional<QString> v = co_await secretStore().read("sb-127-auth-token");

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace korvana {

class SecretStore : public QObject {
    Q_OBJECT
public:
    enum class Backend { Auto, Keychain, File };

    // `fileFolder`: where the fallback file lives (default: the data folder of the program).
    explicit SecretStore(Backend backend = Backend::Auto, const QString &fileFolder = {}, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<bool> write(QString key, QString value);
    QCoro::Task<bool> remove(QString key);

    Backend activeBackend() const { return m_backend; }
    QString fallbackFile() const;

    static SecretStore &instance();
    static void setInstance(SecretStore *store);

private:
    QCoro::Task<std::optional<QString>> keychainRead(QString key, bool *failed);
    QCoro::Task<bool> keychainWrite(QString key, QString value);
    QCoro::Task<bool> keychainRemove(QString key);
    QJsonObject readFile() const;
    bool writeFile(const QJsonObject &o) const;

    Backend m_backend;
    QString m_folder;
};

inline SecretStore &secretStore()
{
    return SecretStore::instance();
}

} // namespace korvana
