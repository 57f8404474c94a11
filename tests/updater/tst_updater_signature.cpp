/*
 * Unit tests for minisign key parsing and signature checking, version comparison and parsing of
 * the desktop update policy. Two keys are made once in a temporary directory. The verification
 * test is driven by data rows: each row names one way to alter the file or the signature, together
 * with a text the refusal message must contain, where an empty text means the signature is
 * accepted. Each row is checked through both verifyFile and verifyData. The version and policy
 * tests feed fixed inputs straight to versionLower and parseDesktopUpdateConfig.
 */
#include "Minisign.h"
#include "Semver.h"
#include "UpdateFixtures.h"
#include "UpdatePolicy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korvana::updater;

namespace {

// Replaces one newline-separated line of a signature. In these tests, index 1 is the base64
// signature line and index 2 is the trusted comment.
QByteArray withLine(const QByteArray &signature, int index, const QByteArray &line)
{
    QList<QByteArray> lines = signature.split('\n');
    lines[index] = line;
    return lines.join('\n');
}

} // namespace

class TestUpdaterSignature : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_key = std::make_unique<MinisignKey>(m_dir.path(), QStringLiteral("release"));
        m_other = std::make_unique<MinisignKey>(m_dir.path(), QStringLiteral("other"));
        QVERIFY(m_key->isValid());
        QVERIFY(m_other->isValid());
    }

    // The base64 setting is 152 characters long and parses to an 8-byte key id and a 32-byte key.
    void publicKeySetting()
    {
        const QString setting = m_key->publicKeyBase64();
        QCOMPARE(setting.size(), 152);
        const auto key = minisign::parsePublicKey(setting);
        QVERIFY(key);
        QCOMPARE(key->keyId.size(), 8);
        QCOMPARE(key->key.size(), 32);
        // The key file's own text is accepted too; garbage is not.
        QVERIFY(minisign::parsePublicKey(QString::fromLatin1(QByteArray::fromBase64(setting.toLatin1()))));
        // A base64 string that is not a key is rejected, and so is a setting cut to its first 100
        // characters.
        QVERIFY(!minisign::parsePublicKey(QStringLiteral("bm90IGEga2V5")));
        QVERIFY(!minisign::parsePublicKey(setting.left(100)));
    }

    // The second column holds a text the refusal must contain, so the messages can change around
    // those words.
    void verification_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("genuine") << "none" << QString();
        QTest::newRow("genuine, base64 form") << "base64" << QString();
        QTest::newRow("tampered file") << "file"
                                       << "does not match";
        QTest::newRow("another key") << "key"
                                     << "different key";
        QTest::newRow("truncated signature") << "truncate"
                                             << "malformed";
        QTest::newRow("truncated signature line") << "truncate-line"
                                                  << "malformed";
        QTest::newRow("edited trusted comment") << "comment"
                                                << "trusted comment";
        QTest::newRow("legacy algorithm") << "legacy"
                                          << "unsupported";
        QTest::newRow("empty") << "empty"
                               << "malformed";
    }

    void verification()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, refusal);
        // A 300000-byte payload built from (i * 131) ^ (i >> 7), cut to a char. It varies along
        // the buffer and is identical on every run.
        QByteArray payload(300'000, Qt::Uninitialized);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char((i * 131) ^ (i >> 7));
        const QString file = writeFile(m_dir.filePath(QStringLiteral("installer.bin")), payload);
        // Only the "key" row signs with the other key; every row verifies with the release key's
        // public half.
        QByteArray signature = (tamper == QLatin1String("key") ? m_other : m_key)->sign(file);
        QVERIFY(!signature.isEmpty());

        if (tamper == QLatin1String("base64")) {
            signature = signature.toBase64();
        } else if (tamper == QLatin1String("file")) {
            // Flips the lowest bit of a middle byte after signing and rewrites the file. The
            // in-memory payload changes too, so verifyData sees the same bytes.
            payload[150'000] = char(payload[150'000] ^ 1);
            writeFile(file, payload);
        } else if (tamper == QLatin1String("truncate")) {
            signature = signature.toBase64();
            signature.truncate(signature.size() / 2);
        } else if (tamper == QLatin1String("truncate-line")) {
            const QByteArray line = signature.split('\n')[1];
            // Drops the last 8 characters of the signature line.
            signature = withLine(signature, 1, line.left(line.size() - 8));
        } else if (tamper == QLatin1String("comment")) {
            // Replaces the trusted comment while leaving the signature lines as they were.
            signature = withLine(signature, 2, "trusted comment: timestamp:1767225600\tfile:other.bin");
        } else if (tamper == QLatin1String("legacy")) {
            auto raw = QByteArray::fromBase64(signature.split('\n')[1]);
            raw[1] = 'd'; // "Ed": the old, not prehashed form
            signature = withLine(signature, 1, raw.toBase64());
        } else if (tamper == QLatin1String("empty")) {
            signature.clear();
        }

        const auto key = minisign::parsePublicKey(m_key->publicKeyBase64());
        QVERIFY(key);
        const QString result = minisign::verifyFile(file, signature, *key);
        if (refusal.isEmpty())
            QVERIFY2(result.isEmpty(), qPrintable(result));
        else
            QVERIFY2(result.contains(refusal), qPrintable(result));
        // Checks the in-memory path against the same expectation: accepted exactly when the row
        // expects no refusal.
        QCOMPARE(minisign::verifyData(payload, signature, *key).isEmpty(), refusal.isEmpty());
    }

    // "lower" means a is below b. For example, 2.2.9 vs 2.2.17 compares 9 with 17 as numbers,
    // giving true. "2" vs "2.0.1" is true, so the longer version ranks above. Text around the
    // numbers is ignored, and a string with no number never counts as lower.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("lower");
        QTest::newRow("patch") << "2.2.17"
                               << "2.2.20" << true;
        QTest::newRow("numeric not textual") << "2.2.9"
                                             << "2.2.17" << true;
        QTest::newRow("equal") << "2.2.17"
                               << "2.2.17" << false;
        QTest::newRow("higher") << "2.2.17"
                                << "2.2.10" << false;
        QTest::newRow("prefix v") << "v2.2.17"
                                  << "2.3" << true;
        QTest::newRow("text around") << "Korvana 2.2.17 (build 5)"
                                     << "release-2.3.0-beta" << true;
        QTest::newRow("major only") << "2"
                                    << "2.0.1" << true;
        QTest::newRow("no number") << "latest"
                                   << "2.3.0" << false;
    }

    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, lower);
        QCOMPARE(versionLower(a, b), lower);
    }

    // Only the string form "true" is tested for maintenance mode, and it is not taken as true. In
    // the platform table, three entries are dropped: one for plain http, one for a blank signature
    // and one for an invalid URL. The darwin entry is kept, but its size given as a string becomes
    // nullopt.
    void policy()
    {
        const QJsonObject config = QJsonDocument::fromJson(
            "{"
            "\"version\": \"2.3.1\", \"min_version\": \"2.3.0\", \"recommended_version\": null, "
            "\"is_maintenance_mode\": \"true\","
            "\"notes\": \"Fixes\", \"pub_date\": \"2026-01-01T00:00:00Z\","
            "\"platforms\": {"
            "\"windows-x86_64-nsis\": {\"url\": \"https://example.com/k.exe\", \"signature\": \"c2ln\", \"sha256\": "
            "\"ab\", \"size\": 12},"
            "\"windows-x86_64\": {\"url\": \"http://example.com/k.exe\", \"signature\": \"c2ln\"},"
            "\"linux-x86_64\": {\"url\": \"https://example.com/k.tar.gz\", \"signature\": \"  \"},"
            "\"linux-x86_64-tar\": {\"url\": \"not a url\", \"signature\": \"c2ln\"},"
            "\"darwin-aarch64\": {\"url\": \"https://example.com/k\", \"signature\": \"c2ln\", \"size\": \"12\"}"
            "}}")
                                       .object();
        const DesktopUpdatePolicy p = parseDesktopUpdateConfig(config);
        QCOMPARE(p.version, QStringLiteral("2.3.1"));
        QCOMPARE(p.minVersion, std::optional<QString>(QStringLiteral("2.3.0")));
        QCOMPARE(p.recommendedVersion, std::nullopt);
        QCOMPARE(p.isMaintenanceMode, false); // only exactly true counts
        QCOMPARE(p.notes, std::optional<QString>(QStringLiteral("Fixes")));
        QCOMPARE(p.platforms.keys(), QStringList({ "darwin-aarch64", "windows-x86_64-nsis" }));
        QCOMPARE(p.platforms["windows-x86_64-nsis"].size, std::optional<double>(12));
        QCOMPARE(p.platforms["darwin-aarch64"].size, std::nullopt);

        // The column may come as JSON text.
        QVERIFY(parseDesktopUpdateConfig(QJsonValue(QStringLiteral("{\"version\":\"1\",\"is_maintenance_mode\":true}")))
                    .isMaintenanceMode);
        // Three inputs are rejected: an object without "version", a bare number, and a non-string
        // version. Each throws UpdateError with one fixed message.
        for (const QJsonValue &bad : { QJsonValue(QJsonObject { { "min_version", "2" } }), QJsonValue(3),
                 QJsonValue(QJsonObject { { "version", 2 } }) }) {
            try {
                parseDesktopUpdateConfig(bad);
                QFAIL("an invalid policy was accepted");
            } catch (const UpdateError &e) {
                QCOMPARE(e.message(), QStringLiteral("Desktop update config is invalid."));
            }
        }
    }

private:
    // Holds both key pairs and the test file; it lives as long as the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<MinisignKey> m_key;
    std::unique_ptr<MinisignKey> m_other;
};

QTEST_GUILESS_MAIN(TestUpdaterSignature)
#include "tst_updater_signature.moc"
