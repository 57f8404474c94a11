// Which program links complete a sign-in, and the code each carries.
#include <QtTest>

#include "RootFrameLogic.h"

class TestSignInLink : public QObject {
    Q_OBJECT
private slots:
    void code_data()
    {
        // Each row pairs a link with the code signInLinkCode should return; an empty expected code
        // means the link yields no code.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::newRow("host auth, code in the fragment") << "korvana-desktop://auth/callback#code=xyz"
                                                         << "xyz";
        QTest::newRow("host auth, code in the query") << "korvana-desktop://auth/callback?code=abc"
                                                      << "abc";
        QTest::newRow("query wins over fragment") << "korvana-desktop://auth/callback?code=q#code=f"
                                                  << "q";
        // Three slashes leave the host empty and put auth/callback in the path; this form must
        // give the same code as the host form.
        QTest::newRow("path form") << "korvana-desktop:///auth/callback?code=p1"
                                   << "p1";
        // The code is percent-decoded, so %2B comes back as a plus sign.
        QTest::newRow("encoded code") << "korvana-desktop://auth/callback?code=a%2Bb"
                                      << "a+b";
        QTest::newRow("other host") << "korvana-desktop://other?code=xyz"
                                    << "";
        QTest::newRow("other path") << "korvana-desktop://auth/elsewhere?code=xyz"
                                    << "";
        QTest::newRow("other scheme") << "https://auth/callback?code=xyz"
                                      << "";
        QTest::newRow("no code") << "korvana-desktop://auth/callback"
                                 << "";
        // A code parameter with no value counts the same as no code at all.
        QTest::newRow("empty code") << "korvana-desktop://auth/callback?code="
                                    << "";
    }
    void code()
    {
        QFETCH(QString, url);
        QFETCH(QString, code);
        // Runs once per row above, with url and code taken from that row.
        QCOMPARE(korvana::frame::signInLinkCode(url), code);
    }
};

QTEST_GUILESS_MAIN(TestSignInLink)
#include "tst_sign_in_link.moc"
