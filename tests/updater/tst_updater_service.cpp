/*
 * Integration tests for the desktop updater, run against a local backend service that a harness
 * starts once. initTestCase builds and signs a tar archive of version 2.3.1 and writes it into the
 * service's public storage. Before each test, init puts version 2.2.17 in the install directory
 * and clears any stored dismissal. publish then replaces the policy and manifest rows in
 * system_settings, and makeUpdater builds an updater whose install hooks only count launches and
 * exits. The tests check which policy row is read, a forced install, a recommendation that is
 * offered once, the cases where nothing is offered, and refusal of a signature made with another
 * key.
 */
#include "DesktopUpdates.h"
#include "BackendHarness.h"
#include "LocalStore.h"
#include "SecretStore.h"
#include "SupabaseClient.h"
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korvana;
using namespace korvana::updater;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

namespace {

// Produces compact JSON with each single quote doubled, so the text can sit inside a single-quoted
// SQL literal; for example, a note reading it's becomes it''s.
QString sqlText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)).replace(u'\'', QStringLiteral("''"));
}

} // namespace

// The policy row, the manifest function and the download all come from the local service.
class TestUpdaterService : public QObject {
    Q_OBJECT

    BackendHarness m_h;
    // Release key: its public half goes into the updater config, and its signature over the
    // archive goes into the manifest.
    std::unique_ptr<MinisignKey> m_key;
    // Signature over the archive, made once in initTestCase and published by most tests.
    QByteArray m_signature;
    // Install target that init rebuilds before every test.
    QString m_root;
    // The launch hook pre-increments this counter and compares it with zero, so it always reports
    // success.
    int m_launches = 0;
    int m_exits = 0;

    // Keys in policyExtra override or add to the base policy, so an extra "platforms" object
    // replaces the whole platform table.
    void publish(const QJsonObject &policyExtra, const QString &manifestVersion, const QByteArray &signature)
    {
        QJsonObject policy { { "version", manifestVersion }, { "notes", "Policy notes" },
            { "platforms",
                QJsonObject { { "linux-x86_64-tar",
                    QJsonObject {
                        { "url", "https://downloads.korvana.invalid/k.tar.gz" }, { "signature", "c2ln" } } } } } };
        for (auto it = policyExtra.begin(); it != policyExtra.end(); ++it)
            policy.insert(it.key(), it.value());
        // Points at the storage path where initTestCase wrote the archive, so the download is
        // served by the local service.
        const QString url
            = m_h.service.baseUrl() + QStringLiteral("/storage/v1/object/public/kor-vana/updates/korvana.tar.gz");
        const QJsonObject manifest { { "version", manifestVersion }, { "notes", "Manifest notes" },
            { "pub_date", "2026-01-02T00:00:00Z" },
            { "platforms",
                QJsonObject { { "linux-x86_64-tar",
                    QJsonObject { { "url", url }, { "signature", QString::fromLatin1(signature.toBase64()) } } } } } };
        QString error;
        // Clears both keys and then inserts four rows. The test policy is public with priority 5.
        // Decoy maintenance rows sit at priority 1 (public) and priority 9 (not public). The
        // manifest is not public, at priority 5. Reading the policy must therefore skip the
        // higher-priority non-public row and must not fall back to the lower public one.
        m_h.service.sql(
            QStringLiteral("DELETE FROM public.system_settings WHERE config_key IN ('desktop.update', "
                           "'desktop.manifest'); "
                           "INSERT INTO public.system_settings (config_key, config_value, platform, version_range, "
                           "priority, is_active, is_public) VALUES "
                           "('desktop.update', '%1', 'desktop', '*', 5, true, true), "
                           "('desktop.update', '{\"version\":\"1.0.0\",\"is_maintenance_mode\":true}', "
                           "'desktop', '*', 1, true, true), "
                           "('desktop.update', '{\"version\":\"1.0.0\",\"is_maintenance_mode\":true}', "
                           "'desktop', '*', 9, true, false), "
                           "('desktop.manifest', '%2', 'desktop', '*', 5, true, false)")
                .arg(sqlText(policy), sqlText(manifest)),
            &error);
        // A failed check returns only from publish, but the failure is still recorded against the
        // running test.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Platform, arch and installer kind combine to match the "linux-x86_64-tar" entry that publish
    // writes.
    std::unique_ptr<DesktopUpdater> makeUpdater()
    {
        HostUpdaterConfig c;
        c.publicKey = m_key->publicKeyBase64();
        c.platform = QStringLiteral("linux");
        c.arch = QStringLiteral("x86_64");
        c.installerKind = QStringLiteral("tar");
        c.installTarget = m_root;
        c.executableName = QStringLiteral("korvana");
        c.downloadDir = m_h.dir.filePath(QStringLiteral("downloads"));
        DesktopUpdaterEnvironment env = account::desktopUpdaterEnvironment(c);
        env.appEnv = QStringLiteral("production");
        // These hooks stand in for launching the installed executable and exiting the app, so a
        // test can see whether an install reached that step.
        env.host->setInstallHooks(
            { [this](const QString &, const QStringList &) { return ++m_launches > 0; }, [this] { ++m_exits; } });
        return std::make_unique<DesktopUpdater>(env);
    }

private slots:
    // Runs once. The archive holds a script and a VERSION file reading 2.3.1, packed from the
    // payload directory with -C so that paths are relative.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_h.start(&error, false), qPrintable(error));

        m_key = std::make_unique<MinisignKey>(m_h.dir.path(), QStringLiteral("release"));
        QVERIFY(m_key->isValid());
        const QString payload = m_h.dir.filePath(QStringLiteral("payload"));
        writeFile(payload + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.3.1\n", true);
        writeFile(payload + QStringLiteral("/VERSION"), "2.3.1");
        const QString archive = m_h.dir.filePath(QStringLiteral("korvana.tar.gz"));
        // Requires tar to exit with code 0.
        QCOMPARE(run(QStringLiteral("tar"), { "-czf", archive, "-C", payload, "." }), 0);
        m_signature = m_key->sign(archive);
        QVERIFY(!m_signature.isEmpty());
        // Published in the public bucket of the service's storage.
        writeFile(
            m_h.service.dataDir() + QStringLiteral("/storage/kor-vana/updates/korvana.tar.gz"), readFile(archive));
    }

    void cleanupTestCase() { SupabaseClient::setInstance(nullptr); }

    // Each test starts with 2.2.17 installed and no dismissed version, so a dismissal stored by
    // recommendedOffersOnce cannot leak into later tests.
    void init()
    {
        m_h.store->remove(QLatin1String(dismissedVersionKey));
        m_launches = m_exits = 0;
        m_root = m_h.dir.filePath(QStringLiteral("app"));
        // Removes the whole tree so no file from an earlier install survives.
        QDir(m_root).removeRecursively();
        writeFile(m_root + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.2.17\n", true);
        writeFile(m_root + QStringLiteral("/VERSION"), "2.2.17");
    }

    // Expects the priority-5 public row carrying min_version. After every desktop.update row is
    // deactivated, the fetch returns no value and no error, so an absent policy is not treated as
    // a failure.
    void policyRowIsRead()
    {
        publish({ { "min_version", "2.3.0" } }, QStringLiteral("2.3.1"), m_signature);
        const auto config = QCoro::waitFor(account::fetchDesktopUpdateConfig());
        QVERIFY(!config.error);
        QVERIFY(config.value);
        // The highest-priority public, active row.
        QCOMPARE(config.value->toObject().value("min_version").toString(), QStringLiteral("2.3.0"));

        m_h.service.sql(
            QStringLiteral("UPDATE public.system_settings SET is_active = false WHERE config_key = 'desktop.update'"));
        const auto none = QCoro::waitFor(account::fetchDesktopUpdateConfig());
        QVERIFY(!none.error);
        QVERIFY(!none.value);
    }

    // Installed 2.2.17 is below min_version 2.3.0, so the update is required. Dismissing it
    // changes nothing, and the offered notes come from the manifest, not the policy. The install
    // unpacks 2.3.1 over the target and calls each hook exactly once.
    void minVersionForcesAndInstalls()
    {
        publish({ { "min_version", "2.3.0" } }, QStringLiteral("2.3.1"), m_signature);
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(updater->status(), QStringLiteral("available"));
        QVERIFY(updater->isUpdateRequired());
        QCOMPARE(updater->update().toMap().value("body").toString(), QStringLiteral("Manifest notes"));
        updater->dismiss();
        QVERIFY(!updater->isDismissed());

        QCoro::waitFor(updater->install());
        QCOMPARE(updater->status(), QStringLiteral("installing"));
        QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.3.1"));
        QCOMPARE(m_launches, 1);
        QCOMPARE(m_exits, 1);
    }

    // Recommended 2.2.20 is above the installed 2.2.17, so it is offered but not required. "Later"
    // writes 2.2.20 to the local store. A fresh updater that reads the same store then reports the
    // offer as dismissed. The inner scope destroys the first updater before the second is built.
    void recommendedOffersOnce()
    {
        publish({ { "recommended_version", "2.2.20" } }, QStringLiteral("2.2.20"), m_signature);
        {
            auto updater = makeUpdater();
            QCoro::waitFor(updater->checkForUpdate());
            QCOMPARE(updater->status(), QStringLiteral("available"));
            QVERIFY(!updater->isUpdateRequired());
            QVERIFY(!updater->isDismissed());
            updater->dismiss(); // "Later"
        }
        QCOMPARE(m_h.store->getString(QLatin1String(dismissedVersionKey)), QStringLiteral("2.2.20"));
        auto again = makeUpdater();
        QCoro::waitFor(again->checkForUpdate());
        QVERIFY(again->isDismissed());
    }

    // Rows, in order: a recommendation below the installed version; maintenance mode, which
    // suppresses a min_version that would otherwise force an update; and a policy whose only
    // platform entry uses plain http, which yields no offer even though the manifest entry uses
    // https.
    void nothingOffered_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("maintenance");
        QTest::newRow("lower recommended") << QJsonObject { { "recommended_version", "2.2.10" } } << false;
        QTest::newRow("maintenance wins")
            << QJsonObject { { "min_version", "2.3.0" }, { "is_maintenance_mode", true } } << true;
        QTest::newRow("http entries ignored") << QJsonObject { { "min_version", "2.3.0" },
            { "platforms",
                QJsonObject { { "linux-x86_64-tar",
                    QJsonObject {
                        { "url", "http://downloads.korvana.invalid/k.tar.gz" }, { "signature", "c2ln" } } } } } }
                                              << false;
    }

    // Every row publishes manifest version 2.3.1, so any offer would otherwise be possible.
    void nothingOffered()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, maintenance);
        publish(extra, QStringLiteral("2.3.1"), m_signature);
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(updater->status(), QStringLiteral("idle"));
        QVERIFY(updater->update().isNull());
        QCOMPARE(updater->isMaintenanceMode(), maintenance);
    }

    // Publishes a valid signature from an unrelated key, made over a byte-identical copy of the
    // archive. Install must end in an error naming the key, leave 2.2.17 in place and call neither
    // hook.
    void refusedSignatureInstallsNothing()
    {
        MinisignKey other(m_h.dir.path(), QStringLiteral("other"));
        const QString copy = m_h.dir.filePath(QStringLiteral("copy.tar.gz"));
        // QFile::copy does not overwrite an existing file, so any copy left from an earlier run is
        // deleted first.
        QFile::remove(copy);
        QFile::copy(m_h.dir.filePath(QStringLiteral("korvana.tar.gz")), copy);
        publish({ { "min_version", "2.3.0" } }, QStringLiteral("2.3.1"), other.sign(copy));
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        QCoro::waitFor(updater->install());
        QCOMPARE(updater->status(), QStringLiteral("error"));
        QVERIFY(updater->error().toString().contains(QLatin1String("different key")));
        QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.2.17"));
        QCOMPARE(m_launches, 0);
        QCOMPARE(m_exits, 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdaterService)
#include "tst_updater_service.moc"
