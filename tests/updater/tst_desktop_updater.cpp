/*
 * Runs DesktopUpdater and DesktopUpdateCard end to end against a local FileServer, a tar archive
 * signed with a real minisign key, and an installed tree in a temporary folder. initTestCase
 * builds the keys, archive and signature once; init gives each test a fresh server, a fresh
 * key-value store and an installed version 2.2.17. Each test sets m_policy, serves a manifest and
 * builds an updater through makeUpdater, whose hooks record launches, exits and stored values
 * instead of touching the system. It then drives checkForUpdate and install through QCoro::waitFor
 * and checks status, card text, files and server hits.
 */
#include "DesktopUpdateCard.h"
#include "DesktopUpdater.h"
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

using namespace korvana::updater;

// The updater state against real HTTP, a real signed archive and a real installed tree.
class TestDesktopUpdater : public QObject {
    Q_OBJECT

    struct Launch {
        QString program;
        QStringList args;
    };

    QTemporaryDir m_dir;
    // A second key pair whose signatures must be refused, because the updater is given only
    // m_key's public key.
    std::unique_ptr<MinisignKey> m_key;
    std::unique_ptr<MinisignKey> m_other;
    QString m_archive;
    QByteArray m_signature;
    std::unique_ptr<FileServer> m_server;
    // Stands in for persisted settings through readValue and writeValue; dismissing an update
    // writes here, and it outlives each updater so a later updater can read it back.
    QHash<QString, QString> m_store;
    // What fetchConfig answers; std::nullopt stands for "no policy row".
    std::optional<QJsonValue> m_policy;
    // Programs the install hook was asked to start; nothing is really started.
    QList<Launch> m_launches;
    int m_exits = 0;
    // The installed tree the updater replaces; init rebuilds it at version 2.2.17 before every
    // test.
    QString m_root;

    // Keys in `extra` overwrite the default keys of the same name, so a row can replace
    // "platforms" entirely or set "version" to null.
    QJsonObject policy(const QJsonObject &extra)
    {
        QJsonObject p { { "version", "2.3.1" }, { "notes", "Policy notes" },
            { "platforms",
                QJsonObject { { "linux-x86_64",
                    QJsonObject {
                        { "url", "https://updates.example.com/korvana.tar.gz" }, { "signature", "c2ln" } } } } } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            p.insert(it.key(), it.value());
        return p;
    }

    // Serves both the archive and the manifest; a test that wants a different archive body serves
    // it again afterwards, which replaces this entry.
    void serveManifest(const QString &version, const QByteArray &signature, bool withLength = true)
    {
        m_server->serve(QStringLiteral("/korvana.tar.gz"), readFile(m_archive), withLength);
        // Only the "linux-x86_64-tar" entry points at the local server; its signature is the
        // Base64 of the whole signature file's text.
        const QJsonObject manifest { { "version", version }, { "notes", "Manifest notes" },
            { "pub_date", "2026-01-02T00:00:00Z" },
            { "platforms",
                QJsonObject {
                    { "windows-x86_64", QJsonObject { { "url", "https://x.example/k.exe" }, { "signature", "x" } } },
                    { "linux-x86_64-tar",
                        QJsonObject { { "url", m_server->url(QStringLiteral("/korvana.tar.gz")) },
                            { "signature", QString::fromLatin1(signature.toBase64()) } } } } } };
        m_server->serve(QStringLiteral("/functions/v1/desktop-update-manifest"), QJsonDocument(manifest).toJson());
    }

    // The platform, arch and installer kind together select the manifest's "linux-x86_64-tar"
    // entry, and currentVersion 2.2.17 matches the tree init writes.
    std::unique_ptr<DesktopUpdater> makeUpdater(const QString &appEnv = QStringLiteral("production"))
    {
        HostUpdaterConfig c;
        c.endpoint = QUrl(m_server->url(QStringLiteral("/functions/v1/desktop-update-manifest")));
        c.anonKey = QStringLiteral("anon");
        c.publicKey = m_key->publicKeyBase64();
        c.platform = QStringLiteral("linux");
        c.arch = QStringLiteral("x86_64");
        c.installerKind = QStringLiteral("tar");
        c.installTarget = m_root;
        c.executableName = QStringLiteral("korvana");
        c.downloadDir = m_dir.filePath(QStringLiteral("downloads"));
        auto host = std::make_shared<HostUpdater>(c);
        // The first hook records the program and arguments and reports success without starting
        // anything; the second counts exit requests instead of quitting the test.
        host->setInstallHooks({ [this](const QString &p, const QStringList &a) {
                                   m_launches.append({ p, a });
                                   return true;
                               },
            [this] { ++m_exits; } });
        DesktopUpdaterEnvironment env;
        env.desktopHost = true;
        env.appEnv = appEnv;
        env.currentVersion = QStringLiteral("2.2.17");
        env.host = host;
        // The coroutine reads m_policy when it runs, so changing m_policy between updaters changes
        // what the next check sees.
        env.fetchConfig = [this]() -> QCoro::Task<DesktopUpdaterEnvironment::ConfigResult> {
            DesktopUpdaterEnvironment::ConfigResult result;
            result.value = m_policy;
            co_return result;
        };
        env.readValue = [this](const QString &k) { return m_store.value(k); };
        env.writeValue = [this](const QString &k, const QString &v) { m_store.insert(k, v); };
        return std::make_unique<DesktopUpdater>(env);
    }

    // Lists what is left in the download folder; refused installs must leave it empty.
    QStringList downloads() const
    {
        return QDir(m_dir.filePath(QStringLiteral("downloads"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_key = std::make_unique<MinisignKey>(m_dir.path(), QStringLiteral("release"));
        m_other = std::make_unique<MinisignKey>(m_dir.path(), QStringLiteral("other"));
        QVERIFY(m_key->isValid() && m_other->isValid());
        // The new version's tree, packed as the Linux update archive.
        const QString payload = m_dir.filePath(QStringLiteral("payload"));
        QDir().mkpath(payload);
        writeFile(payload + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.3.1\n", true);
        writeFile(payload + QStringLiteral("/VERSION"), "2.3.1");
        m_archive = m_dir.filePath(QStringLiteral("korvana.tar.gz"));
        // "-C payload ." packs the folder's contents rather than the folder, so korvana and
        // VERSION sit at the top of the unpacked tree.
        QCOMPARE(run(QStringLiteral("tar"), { "-czf", m_archive, "-C", payload, "." }), 0);
        m_signature = m_key->sign(m_archive);
        QVERIFY(!m_signature.isEmpty());
    }

    void init()
    {
        // A new server per test starts every hit count at zero.
        m_server = std::make_unique<FileServer>();
        QVERIFY(m_server->isListening());
        m_store.clear();
        m_launches.clear();
        m_exits = 0;
        m_root = m_dir.filePath(QStringLiteral("app"));
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        writeFile(m_root + QStringLiteral("/korvana"), "#!/bin/sh\necho 2.2.17\n", true);
        writeFile(m_root + QStringLiteral("/VERSION"), "2.2.17");
        // Leftover downloads from an earlier test would otherwise break the empty-folder checks.
        QDir(m_dir.filePath(QStringLiteral("downloads"))).removeRecursively();
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("extra"); // merged into the policy; "none" removes it
        QTest::addColumn<QString>("manifestVersion");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("maintenance");

        // min_version 2.3.0 is above the current 2.2.17, so 2.3.1 is offered as required.
        QTest::newRow("min_version forces") << QJsonObject { { "min_version", "2.3.0" } } << "2.3.1"
                                            << "available"
                                            << "2.3.1" << true << false;
        // recommended_version 2.2.20 is above 2.2.17 but there is no min_version, so the update is
        // offered without being required.
        QTest::newRow("recommended offers") << QJsonObject { { "recommended_version", "2.2.20" } } << "2.2.20"
                                            << "available"
                                            << "2.2.20" << false << false;
        // recommended_version 2.2.10 is below the current 2.2.17, so nothing is offered even
        // though the manifest has 2.3.0.
        QTest::newRow("lower recommended offers nothing")
            << QJsonObject { { "recommended_version", "2.2.10" } } << "2.3.0"
            << "idle"
            << "" << false << false;
        // With the maintenance flag set nothing is offered, even with a min_version that would
        // force an update.
        QTest::newRow("maintenance wins")
            << QJsonObject { { "min_version", "2.3.0" }, { "is_maintenance_mode", true } } << "2.3.1"
            << "idle"
            << "" << false << true;
        // This row's "platforms" replaces the default https entry with an http one, leaving the
        // policy no usable platform.
        QTest::newRow("http entries ignored") << QJsonObject { { "min_version", "2.3.0" },
            { "platforms",
                QJsonObject { { "linux-x86_64",
                    QJsonObject { { "url", "http://updates.example.com/k.tar.gz" }, { "signature", "c2ln" } } } } } }
                                              << "2.3.1"
                                              << "idle"
                                              << "" << false << false;
        // A manifest version equal to the current 2.2.17 is not newer, so nothing is offered.
        QTest::newRow("manifest not newer") << QJsonObject { { "min_version", "2.3.0" } } << "2.2.17"
                                            << "idle"
                                            << "" << false << false;
        // The "none" key makes the test clear m_policy rather than merge.
        QTest::newRow("no policy row") << QJsonObject { { "none", true } } << "2.3.1"
                                       << "idle"
                                       << "" << false << false;
        // A null version makes the policy invalid, which ends in status "error".
        QTest::newRow("invalid policy") << QJsonObject { { "version", QJsonValue::Null } } << "2.3.1"
                                        << "error"
                                        << "" << false << false;
    }

    void checkOutcomes()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, manifestVersion);
        QFETCH(QString, status);
        QFETCH(QString, offered);
        QFETCH(bool, required);
        QFETCH(bool, maintenance);

        m_policy = extra.contains("none") ? std::nullopt : std::optional<QJsonValue>(policy(extra));
        serveManifest(manifestVersion, m_signature);
        auto updater = makeUpdater();
        QSignalSpy changes(updater.get(), &DesktopUpdater::changed);
        // waitFor turns the event loop until the coroutine finishes, so the server's replies are
        // handled meanwhile.
        QCoro::waitFor(updater->checkForUpdate());

        QCOMPARE(updater->status(), status);
        QCOMPARE(updater->offeredVersion(), offered);
        QCOMPARE(updater->isUpdateRequired(), required);
        QCOMPARE(updater->isMaintenanceMode(), maintenance);
        QVERIFY(changes.size() >= 2); // "checking", then the outcome
        if (status == QLatin1String("error"))
            QCOMPARE(updater->error().toString(), QStringLiteral("Desktop update config is invalid."));
        else
            QVERIFY(updater->error().isNull());
        if (!offered.isEmpty()) {
            const QVariantMap update = updater->update().toMap();
            QCOMPARE(update.value("body").toString(), QStringLiteral("Manifest notes"));
            QCOMPARE(update.value("isRequired").toBool(), required);
        } else {
            QVERIFY(updater->update().isNull());
        }
        // The manifest is asked only when the policy lists a usable platform and no maintenance.
        const bool asked = m_server->hits(QStringLiteral("/functions/v1/desktop-update-manifest")) > 0;
        // The http row is singled out by its tag because nothing else in its columns shows that
        // its policy has no usable platform.
        QCOMPARE(asked,
            !maintenance && m_policy && status != QLatin1String("error")
                && QLatin1String(QTest::currentDataTag()) != QLatin1String("http entries ignored"));
    }

    // A required update (min_version 2.3.0 against 2.2.17) ignores dismiss() and stores nothing.
    void requiredUpdateCannotBeDismissed()
    {
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), m_signature);
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        updater->dismiss();
        QVERIFY(!updater->isDismissed());
        QVERIFY(m_store.isEmpty());
    }

    // Each block destroys its updater before the next is made, so the second updater knows of the
    // dismissal only through m_store.
    void laterPersistsForThatVersionOnly()
    {
        m_policy = policy({ { "recommended_version", "2.2.20" } });
        serveManifest(QStringLiteral("2.2.20"), m_signature);
        {
            auto updater = makeUpdater();
            QCoro::waitFor(updater->checkForUpdate());
            QCOMPARE(updater->status(), QStringLiteral("available"));
            QVERIFY(!updater->isDismissed());
            updater->dismiss();
            QVERIFY(updater->isDismissed());
        }
        // The stored value is the dismissed version, so a different offered version compares
        // unequal and is shown again, as the last part checks.
        QCOMPARE(m_store.value(QLatin1String(dismissedVersionKey)), QStringLiteral("2.2.20"));
        {
            // Next start: still offered (for the card) but dismissed, so no prompt.
            auto updater = makeUpdater();
            QCoro::waitFor(updater->checkForUpdate());
            QCOMPARE(updater->status(), QStringLiteral("available"));
            QVERIFY(updater->isDismissed());
            DesktopUpdateCard card(updater.get());
            QVERIFY(card.showHide());
        }
        // A newer version is offered again.
        m_policy = policy({ { "recommended_version", "2.2.21" } });
        serveManifest(QStringLiteral("2.2.21"), m_signature);
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(updater->offeredVersion(), QStringLiteral("2.2.21"));
        QVERIFY(!updater->isDismissed());
    }

    // With appEnv "development" the check ends idle without asking the manifest, and the card
    // stays hidden.
    void onlyInProductionInsideTheHost()
    {
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), m_signature);
        auto updater = makeUpdater(QStringLiteral("development"));
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(updater->status(), QStringLiteral("idle"));
        QVERIFY(updater->update().isNull());
        QCOMPARE(m_server->hits(QStringLiteral("/functions/v1/desktop-update-manifest")), 0);
        DesktopUpdateCard card(updater.get());
        QVERIFY(!card.visible());
    }

    void oneOperationAtATime()
    {
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), m_signature);
        auto updater = makeUpdater();
        // The task is held, not awaited, so the first check is still in progress.
        auto first = updater->checkForUpdate();
        // Status is already "checking" right after the call, so the coroutine sets it before its
        // first suspension.
        QCOMPARE(updater->status(), QStringLiteral("checking"));
        // This second check returns without fetching; the single manifest hit below proves it.
        QCoro::waitFor(updater->checkForUpdate()); // ignored while the first runs
        QCoro::waitFor(first);
        QCOMPARE(m_server->hits(QStringLiteral("/functions/v1/desktop-update-manifest")), 1);
        QCOMPARE(updater->status(), QStringLiteral("available"));
    }

    void installReplacesTheProgram_data()
    {
        QTest::addColumn<bool>("withLength");
        // The rows differ only in whether the archive's reply carries Content-Length.
        QTest::newRow("known length") << true;
        QTest::newRow("unknown length") << false;
    }

    void installReplacesTheProgram()
    {
        QFETCH(bool, withLength);
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), m_signature, withLength);
        auto updater = makeUpdater();
        DesktopUpdateCard card(updater.get());
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(card.title(), QStringLiteral("Version 2.3.1 is available"));
        QCOMPARE(card.buttonText(), QStringLiteral("Download and install"));

        QList<QVariant> progress;
        QStringList statuses;
        // Records the progress and status at every change signal so the whole sequence can be
        // checked afterwards.
        connect(updater.get(), &DesktopUpdater::changed, this, [&] {
            progress.append(updater->progress());
            statuses.append(updater->status());
        });
        QCoro::waitFor(updater->install());

        // Status stays "installing" after install() returns because the exit hook only counts
        // instead of quitting.
        QCOMPARE(updater->status(), QStringLiteral("installing"));
        QVERIFY(statuses.contains(QStringLiteral("downloading")));
        QCOMPARE(progress.last().toDouble(), 100.0);
        if (withLength) {
            // With a known length the progress starts at 0 and ends at 100.
            QVERIFY(progress.contains(QVariant(0.0)));
        } else {
            // Hidden until "Finished".
            for (const QVariant &p : std::as_const(progress))
                QVERIFY(p.isNull() || p.toDouble() == 100.0);
        }
        QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.3.1"));
        // No ".old" sibling is left next to the installed tree after a successful replacement.
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral(".old")));
        QCOMPARE(m_launches.size(), 1);
        // The launched program is the replaced executable inside the installed tree.
        QCOMPARE(m_launches.first().program, m_root + QStringLiteral("/korvana"));
        QCOMPARE(m_exits, 1);
    }

    void refusedDownloadsInstallNothing_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("tampered installer") << "file"
                                            << "does not match";
        QTest::newRow("another key") << "key"
                                     << "different key";
        QTest::newRow("truncated signature") << "truncate"
                                             << "malformed";
        QTest::newRow("edited trusted comment") << "comment"
                                                << "trusted comment";
    }

    void refusedDownloadsInstallNothing()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, refusal);
        QByteArray signature = m_signature;
        if (tamper == QLatin1String("key")) {
            signature = m_other->sign(m_archive);
        } else if (tamper == QLatin1String("truncate")) {
            // Cutting 40 bytes off the end leaves a signature text the updater must reject as
            // malformed.
            signature.truncate(signature.size() - 40);
        } else if (tamper == QLatin1String("comment")) {
            // The third line of a minisign signature file is the trusted comment; changing it
            // leaves the global signature on the fourth line covering the old text.
            QList<QByteArray> lines = signature.split('\n');
            lines[2] = "trusted comment: timestamp:1767225600\tfile:korvana-9.9.9.tar.gz";
            signature = lines.join('\n');
        }
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), signature);
        // Serving again after serveManifest replaces the archive; one byte in the middle has a bit
        // flipped, so it no longer matches the signature made for the original.
        if (tamper == QLatin1String("file")) {
            QByteArray bytes = readFile(m_archive);
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
            m_server->serve(QStringLiteral("/korvana.tar.gz"), bytes);
        }
        auto updater = makeUpdater();
        DesktopUpdateCard card(updater.get());
        QCoro::waitFor(updater->checkForUpdate());
        QCoro::waitFor(updater->install());

        QCOMPARE(updater->status(), QStringLiteral("error"));
        QVERIFY2(updater->error().toString().contains(refusal), qPrintable(updater->error().toString()));
        QCOMPARE(card.text(), updater->error().toString());
        QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.2.17"));
        QVERIFY(m_launches.isEmpty());
        QCOMPARE(m_exits, 0);
        // A refused download is deleted, so nothing is left in the download folder.
        QCOMPARE(downloads(), QStringList());
        // The update stays held: "Download and install" downloads again.
        QCOMPARE(updater->offeredVersion(), QStringLiteral("2.3.1"));
        QCOMPARE(card.buttonText(), QStringLiteral("Download and install"));
        // A second install fetches the archive again instead of reusing the refused file.
        const int before = m_server->hits(QStringLiteral("/korvana.tar.gz"));
        QCoro::waitFor(updater->install());
        QCOMPARE(m_server->hits(QStringLiteral("/korvana.tar.gz")), before + 1);
        QCOMPARE(updater->status(), QStringLiteral("error"));
    }

    // The states the card shows, in order, and what an install leaves behind. Checking the signature
    // and unpacking run off this thread: while "installing" shows, the event loop keeps turning.
    void installStateSequence_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("sequence");
        QTest::addColumn<QString>("refusal");
        // A good package goes through downloading and installing and ends with the exit hook
        // called instead of an error status.
        QTest::newRow("good") << "good" << QStringList { "downloading", "installing" } << "";
        QTest::newRow("signed but not an archive")
            << "garbage" << QStringList { "downloading", "installing", "error" } << "Could not unpack";
        QTest::newRow("tampered") << "tampered" << QStringList { "downloading", "error" } << "does not match";
    }

    void installStateSequence()
    {
        QFETCH(QString, package);
        QFETCH(QStringList, sequence);
        QFETCH(QString, refusal);
        QByteArray body = readFile(m_archive);
        QByteArray signature = m_signature;
        if (package == QLatin1String("garbage")) {
            // 256 KiB of bytes from a fixed arithmetic pattern, signed with the real key, so
            // verification passes and unpacking fails; the pattern is the same on every run.
            QByteArray noise(256 * 1024, Qt::Uninitialized);
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            const QString file = writeFile(m_dir.filePath(QStringLiteral("garbage.tar.gz")), noise);
            body = noise;
            signature = m_key->sign(file);
        } else if (package == QLatin1String("tampered")) {
            // The body is altered after signing, so verification fails before "installing" is ever
            // shown.
            body[body.size() / 2] = char(body[body.size() / 2] ^ 0x20);
        }
        m_policy = policy({ { "min_version", "2.3.0" } });
        serveManifest(QStringLiteral("2.3.1"), signature);
        // Replaces the archive that serveManifest served with this row's body.
        m_server->serve(QStringLiteral("/korvana.tar.gz"), body);
        auto updater = makeUpdater();
        QCoro::waitFor(updater->checkForUpdate());
        QCOMPARE(updater->status(), QStringLiteral("available"));

        QStringList seen;
        bool loopTurnedWhileInstalling = false;
        bool launchedByThen = false;
        connect(updater.get(), &DesktopUpdater::changed, this, [&] {
            // The signal also fires for progress updates, so only a change of status is recorded.
            if (!seen.isEmpty() && seen.last() == updater->status())
                return;
            seen.append(updater->status());
            if (updater->status() == QLatin1String("installing")) {
                // A zero timer runs only when the event loop next turns; if it still sees
                // "installing" with no launch recorded, verification and unpacking did not block
                // this thread and the launch waited for that turn.
                QTimer::singleShot(0, this, [&] {
                    loopTurnedWhileInstalling = updater->status() == QLatin1String("installing");
                    launchedByThen = !m_launches.isEmpty();
                });
            }
        });
        QCoro::waitFor(updater->install());
        QCOMPARE(seen, sequence);

        if (refusal.isEmpty()) {
            QVERIFY(loopTurnedWhileInstalling);
            QVERIFY(!launchedByThen); // the installer was not started before the interface got a turn
            QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.3.1"));
            QCOMPARE(m_launches.size(), 1);
            QCOMPARE(m_exits, 1);
            return;
        }
        QVERIFY2(updater->error().toString().contains(refusal), qPrintable(updater->error().toString()));
        QCOMPARE(readFile(m_root + QStringLiteral("/VERSION")), QByteArray("2.2.17"));
        // A failed unpack leaves neither a ".new" nor an ".old" tree beside the installed one.
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral(".new")));
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral(".old")));
        QVERIFY(m_launches.isEmpty());
        QCOMPARE(m_exits, 0);
        QCOMPARE(downloads(), QStringList());
        QCOMPARE(updater->offeredVersion(), QStringLiteral("2.3.1")); // still held: it can be tried again
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that the server, the
// timers and QCoro::waitFor rely on.
QTEST_GUILESS_MAIN(TestDesktopUpdater)
#include "tst_desktop_updater.moc"
