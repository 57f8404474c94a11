#pragma once

// LocalService: the local backend (korvana-service) on a throwaway PostgreSQL, for integration tests.
//
//   #include "LocalService.h"
//   korvana::test::LocalService service;          // one per test program (initTestCase)
//   QString error;
//   QVERIFY2(service.start(&error), qPrintable(error));
//   service.baseUrl();    // "http://127.0.0.1:<free port>" — point the backend client here
//   service.anonKey();    // public anonymous key (send as apikey, and as bearer when signed out)
//   service.sql("select count(*) from public.category");   // superuser SQL, rows like `psql -tA`
//
// start() creates a PostgreSQL cluster in a temporary folder (as user "postgres" when running as root),
// starts the gateway binary on a free loopback port with the schema (service/sql) and the demo content
// (service/seed) applied, and waits until it answers. Everything stops and is removed on destruction.
//
// Before start(): setSetting("max_body_bytes", "1024") etc. overrides a service setting
// (service/config/service.conf lists them), withoutSeed() skips the demo content.
//
// Demo accounts (from the seed and the demo settings):
//   adminEmail()/adminPassword()         role "admin", password sign-in
//   reviewerEmail()/reviewerPassword()   role "google_reviewer", password sign-in
//   studentEmail()/studentId()           a Google account with a finished profile, chosen in the
//                                         account chooser of /auth/v1/authorize
//   newStudentEmail()/newStudentId()     a Google account without a profile (onboarding)
//   startedStudentEmail()/…Id()          a Google account whose profile is not finished
//   onboardedStudentEmail()/…Id()        a Google account with a finished profile and no interests
//   enrolledStudentEmail()/…Id()         a Google account with valid enrollments (one expiring within
//                                         a week, one never expiring, one in a hidden course)
//   expiredStudentEmail()/…Id()          a Google account whose enrollments are expired, switched off
//                                         or deleted
//   passwordStudentEmail()/…Password()   role "student" with a password (password sign-in refuses it)
//
// Helpers:
//   signIn(email, password)   password grant; the session JSON (access_token, refresh_token, user)
//   accessToken(userId, email, expiresInSeconds)   a token signed with the service's secret
//   restartDatabase()         restarts PostgreSQL under the running gateway
//   gatewayOutput()           what the gateway printed (for failure messages)
#include "TestPostgres.h"

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>

#include <memory>

namespace korvana::test {

class LocalService {
public:
    LocalService();
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    void setSetting(const QString &key, const QString &value) { m_settings.insert(key, value); }
    void withoutSeed() { m_seed = false; }

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    QString baseUrl() const;
    int port() const { return m_port; }
    QString anonKey() const { return m_anonKey; }
    QString jwtSecret() const;
    QString dataDir() const; // storage files live under <dataDir>/storage/<bucket>/
    static QString binaryPath();

    QByteArray sql(const QString &statement, QString *error = nullptr) const;
    TestPostgres &postgres() { return m_pg; }
    bool restartDatabase(QString *error = nullptr) { return m_pg.restart(error); }
    QByteArray gatewayOutput() const;

    static QString adminEmail() { return QStringLiteral("admin@korvana.local"); }
    static QString adminId() { return QStringLiteral("00000000-0000-4000-a000-000000000001"); }
    QString adminPassword() const;
    static QString reviewerEmail() { return QStringLiteral("reviewer@korvana.local"); }
    static QString reviewerId() { return QStringLiteral("00000000-0000-4000-a000-000000000002"); }
    QString reviewerPassword() const;
    static QString studentEmail() { return QStringLiteral("sita.sharma@korvana.local"); }
    static QString studentId() { return QStringLiteral("00000000-0000-4000-a000-000000000003"); }
    static QString newStudentEmail() { return QStringLiteral("new.student@korvana.local"); }
    static QString newStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000004"); }
    static QString startedStudentEmail() { return QStringLiteral("started.student@korvana.local"); }
    static QString startedStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000005"); }
    static QString onboardedStudentEmail() { return QStringLiteral("onboarded.student@korvana.local"); }
    static QString onboardedStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000006"); }
    static QString enrolledStudentEmail() { return QStringLiteral("enrolled.student@korvana.local"); }
    static QString enrolledStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000007"); }
    static QString expiredStudentEmail() { return QStringLiteral("expired.student@korvana.local"); }
    static QString expiredStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000008"); }
    static QString passwordStudentEmail() { return QStringLiteral("student@korvana.local"); }
    static QString passwordStudentId() { return QStringLiteral("00000000-0000-4000-a000-000000000009"); }
    QString passwordStudentPassword() const;

    // Password grant against the running service; an empty object on failure.
    QJsonObject signIn(const QString &email, const QString &password) const;
    // An access token for any user, signed with the service's secret (negative expiry: already expired).
    QString accessToken(const QString &userId, const QString &email, qint64 expiresInSeconds = 3600) const;

private:
    QString setting(const QString &key) const;

    TestPostgres m_pg;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QProcess> m_gateway;
    QMap<QString, QString> m_settings;
    QMap<QString, QString> m_fileSettings;
    bool m_seed = true;
    int m_port = 0;
    QString m_anonKey;
    mutable QByteArray m_output;
};

} // namespace korvana::test
