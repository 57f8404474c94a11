/*
 * Checks isExternalLink on a table of addresses, both as a string and as a QUrl, and checks that
 * each scheme in externalLinkSchemes is lower-case and accepted by the rule.
 */
#include "LinkRule.h"

#include <QTest>

using namespace korvana;

// The one rule every link-following place asks (host external opening, markdown links, note pages).
class TestLinkRule : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("external");
        // Accepted rows: web addresses with a host, in any letter case or with blanks around them,
        // plus the mail, phone and messaging schemes.
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("surrounding blanks") << "  https://example.com  " << true;
        QTest::newRow("mail") << "mailto:help@korvana.com" << true;
        QTest::newRow("phone") << "tel:+9779800000000" << true;
        QTest::newRow("whatsapp") << "whatsapp://send?phone=9771" << true;
        // A web scheme without "//" has no host, so it is refused like relative paths, files,
        // scripts, data, the app's own asset scheme and other schemes.
        QTest::newRow("web address without host") << "https:relative/page" << false;
        QTest::newRow("no scheme") << "example.com/page" << false;
        QTest::newRow("relative") << "/courses/42" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("script, mixed case") << "JaVaScRiPt:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("embedded assets") << "korvana-app://localhost/notes/page.html" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("empty") << "" << false;
    }

    void rule()
    {
        QFETCH(QString, address);
        QFETCH(bool, external);
        QCOMPARE(isExternalLink(address), external);
        // The QUrl overload gets the trimmed text in tolerant mode and must give the same answer
        // as the string overload on every row.
        QCOMPARE(isExternalLink(QUrl(address.trimmed(), QUrl::TolerantMode)), external);
    }

    void schemesAreLowerCaseAndAllowed()
    {
        for (const QString &scheme : externalLinkSchemes()) {
            QCOMPARE(scheme, scheme.toLower());
            // Web schemes need a host to pass, so they get "://example.com"; the others only need
            // some text after the colon.
            const QString sample = scheme.startsWith(QLatin1String("http")) ? scheme + QStringLiteral("://example.com")
                                                                            : scheme + QStringLiteral(":x");
            QVERIFY2(isExternalLink(sample), qPrintable(sample));
        }
    }
};

QTEST_GUILESS_MAIN(TestLinkRule)
#include "tst_link_rule.moc"
