// Who may execute each function of the schemas public and auth, against the allow-list in
// service/sql/function-grants: a function missing from the list, a grant the list does not name and a
// listed grant that is missing all fail, each named. Functions are private by default, so a new one
// that forgets its grant, or a grant to PUBLIC, shows here.
#include "LocalService.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace korvana::test;

class PrivilegesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void everyFunctionHasExactlyTheListedGrants()
    {
        QFile file(QStringLiteral(KORVANA_FUNCTION_GRANTS));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // signature -> roles, from the list
        QMap<QString, QStringList> listed;
        const QRegularExpression line(QStringLiteral(R"(^(\S+\(.*\))\s+(.+)$)"));
        for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString text = raw.trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                continue;
            const auto m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("function-grants: cannot read the line: ") + text));
            QStringList roles = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            roles.removeAll(QStringLiteral("-"));
            roles.sort();
            listed.insert(m.captured(1), roles);
        }

        // signature -> roles holding EXECUTE, besides the owner and service_role (PUBLIC shows as "PUBLIC").
        QString error;
        const QByteArray rows = m_service.sql(QStringLiteral(R"(
            SELECT n.nspname || '.' || p.proname || '(' || oidvectortypes(p.proargtypes) || ')',
                   coalesce((SELECT string_agg(CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE r.rolname END, ' '
                                               ORDER BY CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE r.rolname END)
                             FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
                             LEFT JOIN pg_roles r ON r.oid = a.grantee
                             WHERE a.privilege_type = 'EXECUTE' AND a.grantee <> p.proowner
                               AND coalesce(r.rolname, '') <> 'service_role'), '')
            FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname IN ('public', 'auth') ORDER BY 1)"),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList faults;
        QSet<QString> seen;
        for (const QString &row : QString::fromUtf8(rows).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString signature = row.section(QLatin1Char('|'), 0, 0);
            QStringList actual = row.section(QLatin1Char('|'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            actual.sort();
            seen.insert(signature);
            if (!listed.contains(signature)) {
                faults << QStringLiteral("%1 is not in function-grants (executable by: %2)")
                              .arg(signature, actual.isEmpty() ? QStringLiteral("nobody") : actual.join(' '));
                continue;
            }
            for (const QString &role : actual)
                if (!listed[signature].contains(role))
                    faults << QStringLiteral("%1 is executable by %2, which function-grants does not list")
                                  .arg(signature, role);
            for (const QString &role : listed[signature])
                if (!actual.contains(role))
                    faults << QStringLiteral("%1 lacks the listed grant to %2").arg(signature, role);
        }
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            if (!seen.contains(it.key()))
                faults << QStringLiteral("%1 is listed in function-grants but does not exist").arg(it.key());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    void newFunctionsArePrivate()
    {
        // What a later migration gets when it forgets its grant: nobody but the owner may run it.
        QString error;
        m_service.sql(QStringLiteral("CREATE FUNCTION public.privileges_probe() RETURNS integer LANGUAGE sql AS "
                                     "'SELECT 1'"),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // (authenticator inherits nothing, so it holds exactly what PUBLIC holds)
        for (const char *role : { "anon", "authenticated", "authenticator" })
            QCOMPARE(m_service.sql(QStringLiteral("SELECT has_function_privilege('%1', "
                                                  "'public.privileges_probe()', 'EXECUTE')")
                                       .arg(QLatin1String(role))),
                QByteArray("f"));
        m_service.sql(QStringLiteral("DROP FUNCTION public.privileges_probe()"));
    }

private:
    LocalService m_service;
};

QTEST_GUILESS_MAIN(PrivilegesTest)
#include "tst_service_privileges.moc"
