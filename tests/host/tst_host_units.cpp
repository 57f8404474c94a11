// Host pieces driven directly: configuration and policy, deep-link selection, the log facade,
// external opening, and the single-instance hand-over inside one process.
#include <QtTest>

#include "AppConfig.h"
#include "DeepLinks.h"
#include "ExternalLinks.h"
#include "Host.h"
#include "LogSink.h"
#include "Redact.h"
#include "SingleInstance.h"
#include "UrlRecorder.h"

#include <QDesktopServices>
#include <QGuiApplication>

using namespace korvana;
using namespace korvana::host;

// Each slot runs under QTest in declaration order. initTestCase points the XDG config and data
// homes into a temporary directory, so AppConfig finds its file there. cleanup runs after every
// test function and clears the three overrides and the written config file, so each test starts
// from the built-in defaults.
class TestHostUnits : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test. The variables must be set before the first AppConfig::build, or
    // the config file would be looked up in the user's real config home.
    void initTestCase()
    {
        // Every later path is built from this directory, so nothing else can run if it could not
        // be created.
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }

    void cleanup()
    {
        // Clears any variable set by a data row of unusableSettings or by
        // settingsFromFileThenEnvironment, so no value leaks into the next test function.
        for (const char *name : { "KORVANA_BACKEND_URL", "KORVANA_UPDATE_PUBLIC_KEY", "KORVANA_WEBSITE_URL" })
            qunsetenv(name);
        // Removes the file that settingsFromFileThenEnvironment writes, so configurationRecord
        // again sees only the defaults.
        QFile::remove(m_dir.filePath(QStringLiteral("config/korvana/korvana.conf")));
    }

    // With no file and no overrides, build gives the loopback backend with the fixed path
    // functions/v1/desktop-update-manifest appended as the update endpoint, and an empty public
    // key.
    void configurationRecord()
    {
        AppConfig c;
        QString error;
        QVERIFY(AppConfig::build(&c, &error));
        QCOMPARE(c.productName, QStringLiteral("Korvana"));
        QCOMPARE(c.version, QStringLiteral("2.2.17"));
        QCOMPARE(c.identifier, QStringLiteral("com.korvana.desktop"));
        QCOMPARE(c.frontEntry, QStringLiteral("index.html"));
        QCOMPARE(c.deepLinkSchemes, QStringList { QStringLiteral("korvana-desktop") });
        QCOMPARE(c.updateEndpoint, QUrl(QStringLiteral("http://127.0.0.1:54321/functions/v1/desktop-update-manifest")));
        QVERIFY(c.updatePublicKey.isEmpty());
    }

    // The file's values are used when no variable is set, and KORVANA_BACKEND_URL takes precedence
    // over the file's backend/url on the next build.
    void settingsFromFileThenEnvironment()
    {
        // Creates the korvana folder under the XDG config home set in initTestCase, where build
        // looks for korvana.conf.
        QDir().mkpath(m_dir.filePath(QStringLiteral("config/korvana")));
        {
            // The inner scope destroys the QSettings object, which writes the values to disk
            // before build reads the file.
            QSettings file(m_dir.filePath(QStringLiteral("config/korvana/korvana.conf")), QSettings::IniFormat);
            file.setValue(QStringLiteral("backend/url"), QStringLiteral("https://api.example.org/"));
            // 152 Base64 characters is a length build accepts, whereas the 16-character key in
            // unusableSettings is refused.
            file.setValue(QStringLiteral("updater/publicKey"), QString(152, QLatin1Char('A')));
        }
        AppConfig c;
        QString error;
        QVERIFY2(AppConfig::build(&c, &error), qPrintable(error));
        QCOMPARE(
            c.updateEndpoint, QUrl(QStringLiteral("https://api.example.org/functions/v1/desktop-update-manifest")));
        QCOMPARE(c.updatePublicKey, QString(152, QLatin1Char('A')));

        qputenv("KORVANA_BACKEND_URL", "https://other.example.org:8443");
        // The same AppConfig object is reused, so build has to overwrite the endpoint from the
        // previous call.
        QVERIFY(AppConfig::build(&c, &error));
        QCOMPARE(c.updateEndpoint,
            QUrl(QStringLiteral("https://other.example.org:8443/functions/v1/desktop-update-manifest")));
    }

    // Each row sets one variable to a value build must reject. The error column is only the
    // expected start of the message, so detail after it is allowed.
    void unusableSettings_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a URL") << QByteArray("KORVANA_BACKEND_URL") << QByteArray("not a url")
                                   << "invalid backend URL";
        // The value is a well-formed URL but has the file scheme, so the backend check covers the
        // scheme as well as the syntax.
        QTest::newRow("file URL") << QByteArray("KORVANA_BACKEND_URL") << QByteArray("file:///etc")
                                  << "invalid backend URL";
        QTest::newRow("short key") << QByteArray("KORVANA_UPDATE_PUBLIC_KEY") << QByteArray("RWQf6LRCGA9i53ml")
                                   << "invalid update public key";
        // This row has the accepted length of 152 characters, so it tests the Base64 check apart
        // from the length check.
        QTest::newRow("not Base64") << QByteArray("KORVANA_UPDATE_PUBLIC_KEY") << QByteArray(152, '*')
                                    << "invalid update public key";
    }

    void unusableSettings()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        // cleanup unsets this variable after the row, so rows do not affect each other.
        qputenv(variable.constData(), value);
        AppConfig c;
        QString message;
        QVERIFY(!AppConfig::build(&c, &message));
        QVERIFY2(message.startsWith(error), qPrintable(message));
        // buildConfigOnThread must reject the same input, so both entry points apply the same
        // validation.
        QVERIFY(!buildConfigOnThread(&c, &message));
    }

    // The policy is joined with "; ", so splitting on it gives one entry per directive. The list
    // comparison therefore checks the directive order as well as the content.
    void contentSecurityPolicy()
    {
        CspHosts hosts;
        // In connect-src the trailing slash is dropped, and a wss: origin for the same host
        // follows the https one.
        hosts.backend = QUrl(QStringLiteral("https://api.example.org/"));
        hosts.website = QStringLiteral("https://korvana.com");
        hosts.cdn = QStringLiteral("https://cdn.example.net");
        hosts.errorReporting = { QStringLiteral("https://*.ingest.example.io") };
        hosts.oauthToken = QStringLiteral("https://oauth2.googleapis.com");
        hosts.videoEmbed
            = { QStringLiteral("https://www.youtube.com"), QStringLiteral("https://www.youtube-nocookie.com") };
        const QStringList directives = buildContentSecurityPolicy(hosts).split(QStringLiteral("; "));
        QCOMPARE(directives,
            QStringList({
                "default-src 'self' korvana-app: file:",
                "connect-src 'self' korvana-app: https://api.example.org wss://api.example.org https://korvana.com "
                "https://*.ingest.example.io https://oauth2.googleapis.com",
                "script-src 'self' korvana-app: file: 'wasm-unsafe-eval'",
                "style-src 'self' 'unsafe-inline' https://cdn.example.net",
                "img-src 'self' file: data: blob: https:",
                "font-src 'self' data: https:",
                "media-src 'self' blob: data: https:",
                "frame-src 'self' https://www.youtube.com https://www.youtube-nocookie.com https://korvana.com",
                "object-src 'none'",
                "base-uri 'self'",
                "form-action 'self' https:",
            }));

        // The local service speaks plain http on loopback.
        hosts.backend = QUrl(QStringLiteral("http://127.0.0.1:54321"));
        // For an http backend, the socket origin becomes ws: instead of wss:. The trailing space
        // shows that more sources follow in the same directive.
        QVERIFY(buildContentSecurityPolicy(hosts).contains(
            QStringLiteral("connect-src 'self' korvana-app: http://127.0.0.1:54321 ws://127.0.0.1:54321 ")));
    }

    // Pages made from service content (notes): their scripts reach only the embedded assets; pictures
    // may also come from the backend's public storage; no frames, forms or other bases.
    void generatedPagePolicy()
    {
        CspHosts hosts;
        hosts.backend = QUrl(QStringLiteral("https://api.example.org/"));
        hosts.website = QStringLiteral("https://korvana.com");
        // The website and video hosts are set but must not appear. The only outside address in
        // this policy is the backend's public storage prefix, in img-src.
        hosts.videoEmbed = { QStringLiteral("https://www.youtube.com") };
        QCOMPARE(buildGeneratedPagePolicy(hosts).split(QStringLiteral("; ")),
            QStringList({
                "default-src 'none'",
                "script-src 'self' 'unsafe-inline'",
                "style-src 'self' 'unsafe-inline'",
                "font-src 'self' data:",
                "img-src 'self' data: blob: https://api.example.org/storage/v1/object/public/",
                "media-src 'self' data: blob:",
                "connect-src 'self'",
                "frame-src 'none'",
                "object-src 'none'",
                "base-uri 'none'",
                "form-action 'none'",
            }));
        // The storage prefix keeps the http scheme and the port of a loopback backend. The
        // trailing ";" shows that img-src is not the last directive.
        hosts.backend = QUrl(QStringLiteral("http://127.0.0.1:54321"));
        QVERIFY(buildGeneratedPagePolicy(hosts).contains(
            QStringLiteral("img-src 'self' data: blob: http://127.0.0.1:54321/storage/v1/object/public/;")));
    }

    // args is a command line, and urls lists the arguments expected to be taken as deep links, in
    // order. Only the scheme decides: the match ignores case, but must be exact, so
    // korvana-desktopx is not taken.
    void deepLinkSelection_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("urls");
        const QString cb = QStringLiteral("korvana-desktop://auth/callback?code=abc");
        // The program path in first place is not a link and is skipped.
        QTest::newRow("callback") << QStringList { QStringLiteral("/usr/bin/korvana"), cb } << QStringList { cb };
        QTest::newRow("upper-case scheme") << QStringList { QStringLiteral("KORVANA-DESKTOP://x") }
                                           << QStringList { QStringLiteral("KORVANA-DESKTOP://x") };
        QTest::newRow("other schemes") << QStringList { QStringLiteral("https://a.b/"), QStringLiteral("mailto:x@y"),
            QStringLiteral("korvana-desktopx://x"), QStringLiteral("--flag") }
                                       << QStringList {};
        // A link with no "//" after the colon still counts. Both links are reported in their
        // command-line order.
        QTest::newRow("two") << QStringList { cb, QStringLiteral("korvana-desktop:exam/42") }
                             << QStringList { cb, QStringLiteral("korvana-desktop:exam/42") };
        // This path parses with scheme C, so the configured scheme name appearing later in the
        // path does not make it a link.
        QTest::newRow("file path with colon")
            << QStringList { QStringLiteral("C:/korvana-desktop/x") } << QStringList {};
    }

    // handleArguments emits newUrl once, carrying all selected links as one list, or not at all
    // when none match. setStartArguments applies the same selection to what current returns.
    void deepLinkSelection()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, urls);
        DeepLinks links({ QStringLiteral("korvana-desktop") });
        QSignalSpy events(&links, &DeepLinks::newUrl);
        links.handleArguments(args);
        if (urls.isEmpty()) {
            QCOMPARE(events.size(), 0);
        } else {
            QCOMPARE(events.size(), 1);
            // events.first() is the argument list of the single emission, and its first element is
            // the QStringList of links.
            QCOMPARE(events.first().first().toStringList(), urls);
        }
        links.setStartArguments(args);
        QCOMPARE(links.current(), urls);
    }

    // formatArgs writes each argument in double quotes, with inner quotes escaped by a backslash,
    // joined by ", " inside brackets. An empty list gives [].
    void argumentListInLogLines()
    {
        QCOMPARE(Host::formatArgs({ QStringLiteral("/bin/korvana"), QStringLiteral("a\"b") }),
            QStringLiteral("[\"/bin/korvana\", \"a\\\"b\"]"));
        QCOMPARE(Host::formatArgs({}), QStringLiteral("[]"));
    }

    void desktopEntryQuoting()
    {
        // The executable path contains a space, double quotes and a dollar sign, each of which
        // needs quoting on an Exec line.
        const QString text
            = desktopEntryText(QStringLiteral("korvana-desktop"), QStringLiteral("/opt/my \"app\"/$bin"));
        // In the written text the path is wrapped in quotes, each inner quote and the $ are
        // preceded by two backslashes (doubled again by the C++ literal), and %u follows for the
        // URL argument.
        QVERIFY2(text.contains(QStringLiteral("Exec=\"/opt/my \\\\\"app\\\\\"/\\\\$bin\" %u\n")), qPrintable(text));
        // The MimeType line registers the scheme as an x-scheme-handler for this entry.
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/korvana-desktop;\n")));
    }

    // Debug is below the Info threshold and is dropped. qWarning goes through the same facade
    // under the category default. A registered secret becomes [redacted], and a Bearer token never
    // appears. Exactly three lines must result.
    void logFacadeWritesRedactedLines()
    {
        const QString path = m_dir.filePath(QStringLiteral("logs/test.log"));
        // The first field is the log file path and the last the minimum level, so messages below
        // Info are not written.
        log::install({ path, false, log::Level::Info });
        redact::registerSecret(QStringLiteral("s3cret-value"));
        log::info(QStringLiteral("registered deep link scheme: korvana-desktop"));
        log::debug(QStringLiteral("below the level"));
        qWarning("token s3cret-value leaked?");
        log::error(QStringLiteral("Bearer abc.def"));
        // The log is uninstalled before the file is read. The secret is then unregistered so its
        // redaction stays scoped to this test.
        log::uninstall();
        redact::unregisterSecret(QStringLiteral("s3cret-value"));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty piece after the final newline, so only real lines are
        // counted.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Each line must start with an ISO-style UTC timestamp with three-digit milliseconds and a
        // Z, then the level, then a category without spaces and a colon.
        static const QRegularExpression shape(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (INFO|WARN|ERROR) \\S+: "));
        for (const QString &l : lines)
            QVERIFY2(shape.match(l).hasMatch(), qPrintable(l));
        // Messages from log::info are written under the category app_lib.
        QVERIFY(lines[0].endsWith(QStringLiteral("INFO app_lib: registered deep link scheme: korvana-desktop")));
        QVERIFY(lines[1].contains(QStringLiteral("WARN default: token [redacted] leaked?")));
        QVERIFY(lines[2].contains(QStringLiteral("ERROR app_lib: ")) && !lines[2].contains(QStringLiteral("abc.def")));
        // The log file must not be readable by group or others.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    // Writing to stderr is requested either by --log-stderr in argv or by KORVANA_LOG_STDERR being
    // set. The variable is removed afterwards so later tests see neither.
    void logToStderrOnRequest()
    {
        // The argv entries point into these QByteArrays, which stay alive for all three calls.
        QByteArray flag("--log-stderr"), prog("korvana");
        char *withFlag[] = { prog.data(), flag.data() };
        char *without[] = { prog.data() };
        QVERIFY(log::stderrRequested(2, withFlag));
        QVERIFY(!log::stderrRequested(1, without));
        qputenv("KORVANA_LOG_STDERR", "1");
        QVERIFY(log::stderrRequested(1, without));
        qunsetenv("KORVANA_LOG_STDERR");
    }

    // setUrlHandler sends https and mailto URLs to the recorder's open slot instead of the system,
    // so opened.urls lists exactly what was handed over. file: and javascript: links are refused
    // before they reach any handler.
    void externalOpening()
    {
        test::UrlRecorder opened;
        for (const char *scheme : { "https", "mailto" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
        // The phone number is reduced to digits for the chat link. For tel: it keeps its plus sign
        // and dash, and its space is percent-encoded.
        ExternalLinks links(QStringLiteral("+977 980-0000000"));
        QSignalSpy failures(&links, &ExternalLinks::failed);

        QVERIFY(links.openExternalLink(QStringLiteral("https://korvana.com/news")));
        QVERIFY(links.openExternalLink(QStringLiteral("mailto:help@korvana.com")));
        QVERIFY(!links.openExternalLink(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!links.openExternalLink(QStringLiteral("javascript:alert(1)")));
        QCOMPARE(opened.urls, QList<QUrl>({ QUrl("https://korvana.com/news"), QUrl("mailto:help@korvana.com") }));

        // No WhatsApp application here (the offscreen platform opens nothing itself): the https chat link.
        opened.urls.clear();
        // openWhatsApp falls back to the https chat URL. Its text is percent-encoded, with ! as
        // %21 and spaces as %20.
        QVERIFY(links.openWhatsApp());
        QCOMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.first().toString(QUrl::FullyEncoded),
            QStringLiteral(
                "https://api.whatsapp.com/send?phone=9779800000000&text=Hello%21%20I%20have%20a%20question."));
        // whatsAppAppUrl removes the space from the number and encodes & in the text as %26, so
        // the text cannot start a new query item.
        QCOMPARE(
            ExternalLinks::whatsAppAppUrl(QStringLiteral("977 1"), QStringLiteral("a&b")).toString(QUrl::FullyEncoded),
            QStringLiteral("whatsapp://send?phone=9771&text=a%26b"));

        // Nothing handles tel: here, so the call fails with its message.
        QVERIFY(!links.makePhoneCall());
        // failed is emitted once, carrying a user-facing message, when no handler accepts tel:.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(), QStringLiteral("Could not open the dialer. Please try again."));
        test::UrlRecorder dialer;
        // Once a tel handler exists, the same object's call succeeds; the earlier failure does not
        // carry over.
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), &dialer, "open");
        QVERIFY(links.makePhoneCall());
        QCOMPARE(dialer.urls.first().toString(QUrl::FullyEncoded), QStringLiteral("tel:+977%20980-0000000"));

        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // With https unhandled, the chat-link fallback fails as well, and failed carries the
        // WhatsApp message.
        QVERIFY(!links.openWhatsApp());
        QCOMPARE(failures.last().first().toString(), QStringLiteral("Could not open WhatsApp. Please try again."));
        // The recorders are destroyed when this function returns, so their handler registrations
        // are removed here.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    }

    // XDG_RUNTIME_DIR is pointed at the temporary directory before either instance starts, so both
    // instances with the name tst.korvana use the same runtime directory.
    void singleInstanceHandOverInProcess()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        SingleInstance first(QStringLiteral("tst.korvana"));
        // The first start for a name takes the Primary role. It is passed nullptr as a third
        // argument, which the later call leaves out.
        QCOMPARE(first.start({ QStringLiteral("a") }, QStringLiteral("/"), nullptr), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::secondInstance);

        // The later launch blocks until the first acknowledges, so deliver from another thread.
        SingleInstance::Role role = SingleInstance::Role::Failed;
        // The thread writes role by reference. The main thread reads role only after isFinished,
        // so the two never access it at the same time.
        std::unique_ptr<QThread> later(QThread::create([&] {
            SingleInstance second(QStringLiteral("tst.korvana"));
            role = second.start({ QStringLiteral("b"), QStringLiteral("korvana-desktop://x") }, QStringLiteral("/tmp"));
        }));
        later->start();
        // QTRY keeps the main event loop running while it waits. The primary needs that loop to
        // receive and acknowledge the hand-over, which a plain blocking join would stall.
        QTRY_VERIFY_WITH_TIMEOUT(later->isFinished(), 10000);
        QCOMPARE(role, SingleInstance::Role::Secondary);
        QTRY_COMPARE(received.size(), 1);
        // The secondary's arguments and its working directory arrive as the signal's first and
        // second arguments.
        QCOMPARE(received.first().at(0).toStringList(), QStringList({ "b", "korvana-desktop://x" }));
        QCOMPARE(received.first().at(1).toString(), QStringLiteral("/tmp"));
        qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    // Lives as long as the test object; its contents are deleted when it is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestHostUnits)
#include "tst_host_units.moc"
