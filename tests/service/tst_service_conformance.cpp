// Runs the conformance script (tests/service/conformance) with Node.js against a fresh local service:
// the hosted backend's own JavaScript client must not notice it talks to the stand-in.
#include "LocalService.h"
#include "TestEnv.h"

#include <QProcess>
#include <QtTest>

using namespace korvana::test;

class ConformanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void supabaseClientAgainstTheService()
    {
        // The macro gives the script's directory; node runs there and finds its packages under it.
        const QString dir = QStringLiteral(KORVANA_CONFORMANCE_DIR);
        // Fails early with a setup hint when the installed JavaScript client is absent, instead of
        // letting node fail later with a less clear error.
        QVERIFY2(QFileInfo::exists(dir + QStringLiteral("/node_modules/@supabase/supabase-js")),
            "npm packages missing: run scripts/bootstrap (npm ci in tests/service/conformance)");
        LocalService service;
        // No grace for a repeated refresh here, so the client library meets the reuse rule at once
        // (the grace itself is checked in tst_service_hardening).
        service.setSetting(QStringLiteral("auth.refresh_reuse_interval_seconds"), QStringLiteral("0"));
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
        // Fixture schema: authors and books with arrays, JSON, nulls and a title holding quotes.
        // Anyone may read books, but authenticated users may write only rows they own, and owner
        // defaults to auth.uid(). conf_add defaults b to 10, so a call naming only a = 5 returns
        // 15. conf_books_after returns whole book rows for years after its argument.
        service.sql(QStringLiteral(R"(
            CREATE TABLE public.conf_author (id integer PRIMARY KEY, name text NOT NULL);
            CREATE TABLE public.conf_book (
                id integer PRIMARY KEY, author_id integer REFERENCES public.conf_author (id), title text,
                year integer, tags text[] NOT NULL DEFAULT '{}', meta jsonb, owner uuid DEFAULT auth.uid());
            GRANT SELECT ON public.conf_author, public.conf_book TO anon, authenticated;
            GRANT INSERT, UPDATE, DELETE ON public.conf_book TO authenticated;
            ALTER TABLE public.conf_book ENABLE ROW LEVEL SECURITY;
            CREATE POLICY read_all ON public.conf_book FOR SELECT USING (true);
            CREATE POLICY write_own ON public.conf_book FOR ALL TO authenticated
                USING (owner = auth.uid()) WITH CHECK (owner = auth.uid());
            INSERT INTO public.conf_author VALUES (1, 'Laxmi Prasad Devkota'), (2, 'Parijat'), (3, 'Lil Bahadur Chettri');
            INSERT INTO public.conf_book (id, author_id, title, year, tags, meta) VALUES
                (1, 1, 'Muna Madan', 1936, '{classic,poem}', '{"lang": "np"}'),
                (2, 1, 'Shakuntala', 1945, '{classic}', '{"lang": "np"}'),
                (3, 3, 'Seto Bagh', 1973, '{novel}', '{"lang": "np"}'),
                (4, 2, 'Him, "the" Hill', 1965, '{essay}', '{"lang": "en"}'),
                (5, 2, 'Untitled', NULL, '{}', NULL);
            CREATE FUNCTION public.conf_add(a integer, b integer DEFAULT 10) RETURNS integer
                LANGUAGE sql AS 'SELECT a + b';
            CREATE FUNCTION public.conf_books_after(p_year integer) RETURNS SETOF public.conf_book
                LANGUAGE sql STABLE AS 'SELECT * FROM public.conf_book WHERE year > p_year';
            GRANT EXECUTE ON FUNCTION public.conf_add(integer, integer), public.conf_books_after(integer) TO anon, authenticated;
        )"),
            &error);
        // sql reports failures through error, so an empty error means every statement ran.
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QProcess node;
        node.setWorkingDirectory(dir);
        // stdout and stderr arrive as one stream and are logged below in the order the script
        // wrote them.
        node.setProcessChannelMode(QProcess::MergedChannels);
        // The script inherits this process's environment plus the service URL, the anon key and
        // the demo accounts' credentials.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVANA_BACKEND_URL"), service.baseUrl());
        env.insert(QStringLiteral("KORVANA_BACKEND_ANON_KEY"), service.anonKey());
        env.insert(QStringLiteral("ADMIN_EMAIL"), LocalService::adminEmail());
        env.insert(QStringLiteral("ADMIN_PASSWORD"), service.adminPassword());
        env.insert(QStringLiteral("STUDENT_EMAIL"), LocalService::studentEmail());
        node.setProcessEnvironment(env);
        node.start(QStringLiteral("node"), { QStringLiteral("conformance.mjs") });
        // Two minutes for the whole script.
        QVERIFY2(node.waitForFinished(120000), "the conformance script did not finish");
        const QByteArray output = node.readAll();
        qInfo().noquote() << output;
        // On failure, the last 2000 characters of the gateway's output are added to the message.
        QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0,
            qPrintable(QStringLiteral("conformance failures; gateway said:\n")
                + QString::fromUtf8(service.gatewayOutput().right(2000))));
        // Exit code 0 alone is not enough: the output must report the account-chooser sign-in step
        // as ok, so a script that stops early without failing still fails the test.
        QVERIFY(output.contains("ok - PKCE sign-in through the account chooser"));
    }
};

QTEST_GUILESS_MAIN(ConformanceTest)
#include "tst_service_conformance.moc"
