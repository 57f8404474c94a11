#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace korvana::host {

// One running copy per user. The first process holds a lock file and listens on a local socket, both
// named per user; a later process finds the lock taken, hands its arguments and working directory to
// the first over the socket and exits. A lock left by a crashed process is detected as stale (its
// process is gone) and taken over, and the dead socket is removed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and socket (the identifier). They live in $XDG_RUNTIME_DIR when set,
    // otherwise in the temporary folder with the user's id in the name.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Role { Primary, Secondary, Failed };

    // Decides this process's role. Primary: listening for later launches. Secondary: the arguments were
    // delivered to the running copy (exit now). Failed: neither worked (the caller carries on alone).
    Role start(const QStringList &args, const QString &cwd, QString *error = nullptr);

    QString socketPath() const { return m_socketPath; }

signals:
    // Another launch's arguments, on the event-loop thread.
    void secondInstance(const QStringList &args, const QString &cwd);

private:
    bool listen(QString *error);
    bool deliver(const QStringList &args, const QString &cwd, int timeoutMs, QString *error);
    void onConnection();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace korvana::host
