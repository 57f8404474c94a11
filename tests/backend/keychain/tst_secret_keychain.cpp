// The session's tokens in the OS credential store for real: run under with-secret-service.sh (a private
// session bus with an unlocked gnome-keyring), a sign-in against the local service puts them in the
// keychain and in no file of the data, configuration or home folders.
#include "BackendHarness.h"
#include "SecretStore.h"
#include "korvana/buildinfo.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <QCoroTask>

using namespace korvana;
using korvana::test::BackendHarness;

namespace {

template<typename T> T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Files under `root` holding `needle`.
QStringList filesContaining(const QString &root, const QByteArray &needle)
{
    QStringList hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            hits << f.fileName();
    }
    return hits;
}

// The entry as another program on the desktop sees it.
QByteArray lookupWithSecretTool(const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("secret-tool"),
        { QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"),
            QString::fromLatin1(buildinfo::identifier) });
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

} // namespace

class TestSecretKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run me under with-secret-service.sh");
        m_home = qEnvironmentVariable("HOME");
        QVERIFY(m_home.startsWith(QDir::tempPath()));
        QString error;
        QVERIFY2(m_h.start(&error), qPrintable(error));
        // The program's choice, not the harness's file store: Auto picks the keychain on a session bus.
        m_h.secrets = std::make_unique<SecretStore>(SecretStore::Backend::Auto, m_h.dir.filePath("secrets"));
        QCOMPARE(m_h.secrets->activeBackend(), SecretStore::Backend::Keychain);
        SecretStore::setInstance(m_h.secrets.get());
    }

    void sessionTokensLandInTheKeychainOnly()
    {
        m_h.makeClient();
        const AuthResult r
            = wait(m_h.client->auth().signInWithPassword(m_h.service.adminEmail(), m_h.service.adminPassword()));
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
        const AuthSession s = m_h.client->auth().currentSession();
        QVERIFY(!s.accessToken.isEmpty() && !s.refreshToken.isEmpty());
        const QString key = m_h.client->auth().storageKey();

        // Still the keychain: the write did not fall back to the file.
        QCOMPARE(m_h.secrets->activeBackend(), SecretStore::Backend::Keychain);
        QVERIFY(!QFile::exists(m_h.secrets->fallbackFile()));

        // In the keychain, as the desktop's own tool reads it.
        const QByteArray entry = lookupWithSecretTool(key);
        QVERIFY2(entry.contains(s.refreshToken.toUtf8()), entry.constData());
        QVERIFY(entry.contains(s.accessToken.toUtf8()));

        // In no file: not the program's folders, not the keyring's own (it is encrypted), not the temp dir.
        for (const QString &root : { m_home, m_h.dir.path() }) {
            for (const QString &token : { s.accessToken, s.refreshToken }) {
                const QStringList hits = filesContaining(root, token.toUtf8());
                QVERIFY2(hits.isEmpty(), qPrintable(hits.join(QLatin1Char(' '))));
            }
        }

        // A restarted client restores the session from the keychain.
        m_h.makeClient();
        bool initial = false;
        QString user;
        m_h.client->auth().onAuthStateChange(this, [&](const QString &event, const AuthSession &session) {
            if (event == QLatin1String("INITIAL_SESSION")) {
                initial = true;
                user = session.user.id;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(initial, 20000);
        QCOMPARE(user, m_h.service.adminId());

        // Signing out takes the entry out of the keychain.
        wait(m_h.client->auth().signOut());
        QTRY_VERIFY_WITH_TIMEOUT(lookupWithSecretTool(key).isEmpty(), 20000);
        QVERIFY(!wait(m_h.secrets->read(key)).has_value());
    }

private:
    BackendHarness m_h;
    QString m_home;
};

QTEST_GUILESS_MAIN(TestSecretKeychain)
#include "tst_secret_keychain.moc"
