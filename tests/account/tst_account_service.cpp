// Sign-in, sign-out, profile, interests and device record against the local service.
#include "AuthProvider.h"
#include "BackendHarness.h"
#include "EmailAuth.h"
#include "FrameServices.h"
#include "HttpTransport.h"
#include "PreferencesStore.h"
#include "ProfileOperations.h"
#include "RemoteConfig.h"
#include "Router.h"
#include "SignOut.h"
#include "Toasts.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QtTest>

using namespace korvana;
using namespace korvana::account;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

namespace {
// These passwords are put into the local service's settings in initTestCase, before the service
// starts.
const QString studentPassword = QStringLiteral("Student-Demo-2026");
const QString newStudentPassword = QStringLiteral("Newcomer-Demo-2026");

// The helper resolves to the BackendError that the task threw, or to nullopt when the task
// succeeded. Exceptions of any other type still propagate.
QCoro::Task<std::optional<BackendError>> failureOf(QCoro::Task<QJsonValue> task)
{
    try {
        co_await std::move(task);
    } catch (const BackendError &e) {
        co_return e;
    }
    co_return std::nullopt;
}

// Every field here passes both onboarding steps, so a save with these values is not refused by
// validation.
ProfileValues sampleValues()
{
    ProfileValues v;
    v.username = QStringLiteral("Naya Bidyarthi");
    v.phone_number = QStringLiteral("9812345678");
    v.dob = QDate(2001, 5, 6);
    v.gender = QStringLiteral("male");
    v.location_province = QStringLiteral("Gandaki Province");
    v.location_district = QStringLiteral("Kaski");
    v.education_level = QStringLiteral("Bachelor");
    return v;
}
} // namespace

class TstAccountService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reviewerSignsIn();
    void studentPasswordSignInIsDenied();
    void shortPasswordNeverReachesTheService();
    void reviewerModeSetting();
    void newUserProfileAndInterests();
    void existingAdminKeepsRole();
    void signOutInOrder();

private:
    void signIn(const QString &email, const QString &password);
    // The statement is run directly in the service's database, and its printed output is trimmed
    // for comparison. It is used both to check state and to set it up.
    QString sql(const QString &statement) { return QString::fromUtf8(m_h.service.sql(statement)).trimmed(); }

    // One harness and one running service are shared by every test slot, so a test that changes a
    // database row must put it back.
    BackendHarness m_h;
    std::unique_ptr<frame::LocalStoreKeyValue> m_kv;
};

void TstAccountService::initTestCase()
{
    // The key is "password." followed by the account's email. Both settings must be set before
    // start() reads them.
    m_h.service.setSetting(QStringLiteral("password.") + LocalService::studentEmail(), studentPassword);
    m_h.service.setSetting(QStringLiteral("password.") + LocalService::newStudentEmail(), newStudentPassword);
    QString error;
    QVERIFY2(m_h.start(&error), qPrintable(error));
    // The key-value store wraps the harness store, which exists only once start() has succeeded.
    m_kv = std::make_unique<frame::LocalStoreKeyValue>(m_h.store.get());
}

void TstAccountService::init()
{
    // Each test begins signed out, with no message box left over from the previous test.
    QCoro::waitFor(m_h.client->auth().signOut());
    messageBoxes().close();
}

void TstAccountService::signIn(const QString &email, const QString &password)
{
    // The error text is the failure message, so a refused sign-in says why.
    const AuthResult r = QCoro::waitFor(m_h.client->auth().signInWithPassword(email, password));
    QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
}

void TstAccountService::reviewerSignsIn()
{
    frame::Router router(QStringLiteral("/login-email"));
    EmailAuth auth(&router);
    QVERIFY(QCoro::waitFor(auth.signIn(LocalService::reviewerEmail(), m_h.service.reviewerPassword())));
    // A successful sign-in navigates from the login page to "/" and leaves no message box open.
    QCOMPARE(router.currentPath(), QStringLiteral("/"));
    QCOMPARE(m_h.client->auth().currentSession().user.id, LocalService::reviewerId());
    QVERIFY(!messageBoxes().visible());
    QVERIFY(!auth.isLoading());
}

void TstAccountService::studentPasswordSignInIsDenied()
{
    frame::Router router(QStringLiteral("/login-email"));
    EmailAuth auth(&router);
    QSignalSpy alerts(&auth, &EmailAuth::alert);
    // The service accepts the password, but the form refuses this account type. It raises one
    // alert, signs out again and stays on the login route.
    QVERIFY(!QCoro::waitFor(auth.signIn(LocalService::studentEmail(), studentPassword)));
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(messageBoxes().title(), QStringLiteral("Sign In Error"));
    QCOMPARE(messageBoxes().text(),
        QStringLiteral("Access Denied: This login method is reserved for reviewers and administrators."));
    QVERIFY(m_h.client->auth().currentSession().isNull()); // signed out again
    QCOMPARE(router.currentPath(), QStringLiteral("/login-email"));

    // A wrong password shows the service's own message.
    messageBoxes().close();
    QVERIFY(!QCoro::waitFor(auth.signIn(LocalService::reviewerEmail(), QStringLiteral("wrong-password"))));
    QCOMPARE(messageBoxes().title(), QStringLiteral("Sign In Error"));
    QVERIFY(!messageBoxes().text().isEmpty());
}

void TstAccountService::shortPasswordNeverReachesTheService()
{
    // The spy counts every request sent through the shared transport from this point on.
    QSignalSpy sent(&http(), &HttpTransport::requestSent);
    EmailAuth auth;
    QVERIFY(!auth.submit(LocalService::reviewerEmail(), QStringLiteral("12345")));
    QCOMPARE(auth.passwordError(), QStringLiteral("Password must be at least 6 characters"));
    // The short wait lets any queued request go out before the count of zero is trusted.
    QTest::qWait(50);
    QCOMPARE(sent.size(), 0);
    // The same form with a valid password does reach it.
    QVERIFY(auth.submit(LocalService::reviewerEmail(), m_h.service.reviewerPassword()));
    // submit returns at once while loading, so the test waits for loading to end before checking
    // that requests went out.
    QTRY_VERIFY(!auth.isLoading());
    QVERIFY(sent.size() > 0);
}

void TstAccountService::reviewerModeSetting()
{
    frame::RemoteConfig config(nullptr, m_h.queryClient.get());
    QTRY_VERIFY(config.isLoaded());
    QVERIFY(config.isReviewerModeEnabled());
    // A key that is not in the settings yields the default passed in.
    QCOMPARE(config.getConfig(QStringLiteral("missing"), 5).toInt(), 5);
    sql(QStringLiteral("update public.app_settings set value = 'false' where key = 'auth.reviewer_mode'"));
    // Editing the row alone changes nothing in the cached config. Invalidating "remote-config"
    // makes it fetch again.
    m_h.queryClient->invalidateQueries({ QStringLiteral("remote-config") });
    QTRY_VERIFY(!config.isReviewerModeEnabled());
    // The setting is restored for the other tests, which share this service.
    sql(QStringLiteral("update public.app_settings set value = 'true' where key = 'auth.reviewer_mode'"));
}

void TstAccountService::newUserProfileAndInterests()
{
    signIn(LocalService::newStudentEmail(), newStudentPassword);
    const QString uid = LocalService::newStudentId();
    // No row yet: the single-row read fails.
    const auto missing = QCoro::waitFor(failureOf(m_h.queryClient->fetchQuery(userProfileQuery(uid))));
    QVERIFY(missing.has_value());

    // The flag false marks a new profile, so the saved row gets the student role and onboarding
    // marked done.
    QCoro::waitFor(saveProfile(sampleValues(), uid, false));
    QCOMPARE(sql(QStringLiteral("select role || ',' || has_completed_onboarding || ',' || dob || ',' || "
                                "location_district from public.\"user\" where id = '%1'")
                     .arg(uid)),
        QStringLiteral("student,true,2001-05-06,Kaski"));
    // The earlier failed read is removed from the cache so that the next fetch reaches the
    // service.
    m_h.queryClient->removeQueries({ QStringLiteral("user-profile") });
    const QJsonObject row = QCoro::waitFor(m_h.queryClient->fetchQuery(userProfileQuery(uid))).toObject();
    QCOMPARE(row.value("username").toString(), QStringLiteral("Naya Bidyarthi"));

    frame::PreferencesStore prefs(*m_kv);
    // On success the choice is written both to the database and to the local preferences store,
    // together with the user id.
    QCoro::waitFor(updateUserInterests(QJsonArray { 2, 6 }, uid, prefs));
    QCOMPARE(prefs.userId(), uid);
    QVERIFY(prefs.hasSetPreferences());
    QCOMPARE(prefs.selectedCategoryIds(), (QJsonArray { 2, 6 }));
    QCOMPARE(sql(QStringLiteral("select string_agg(category_id::text, ',' order by category_id) from "
                                "public.user_selected_category where user_id = '%1'")
                     .arg(uid)),
        QStringLiteral("2,6"));
    // Continue with nothing selected never calls and says so.
    QVERIFY(!QCoro::waitFor(continueWithInterests({}, uid, prefs)));
    QCOMPARE(toasts().items().last().text, QStringLiteral("Please select at least one interest to continue."));
    // An unknown category is refused by the service: the toast, and the store keeps the old choice.
    QVERIFY(!QCoro::waitFor(continueWithInterests(QJsonArray { 99999 }, uid, prefs)));
    QCOMPARE(toasts().items().last().text, QStringLiteral("Failed to save interests."));
    QCOMPARE(prefs.selectedCategoryIds(), (QJsonArray { 2, 6 }));

    QVERIFY(QCoro::waitFor(logUserDevice()));
    QCOMPARE(sql(QStringLiteral("select device_identifier || ',' || device_model || ',' || os from "
                                "public.user_devices where user_id = '%1'")
                     .arg(uid)),
        QStringLiteral("gowyysf-klpplqb-ji,Desktop,Unknown OS"));
}

void TstAccountService::existingAdminKeepsRole()
{
    signIn(LocalService::adminEmail(), m_h.service.adminPassword());
    // The spy starts after sign-in, so it sees only the save's requests.
    QSignalSpy sent(&http(), &HttpTransport::requestSent);
    ProfileValues v = sampleValues();
    v.username = QStringLiteral("Korvana Admin");
    QCoro::waitFor(saveProfile(v, LocalService::adminId(), true));
    QCOMPARE(sql(QStringLiteral("select role || ',' || location_province from public.\"user\" where id = '%1'")
                     .arg(LocalService::adminId())),
        QStringLiteral("admin,Gandaki Province"));
    bool sawUpsert = false;
    // Each recorded call holds the method, URL and body at indexes 0, 1 and 2. Any request to the
    // user table must send a body without "role".
    for (const auto &call : sent) {
        if (call.at(1).toUrl().path().endsWith(QLatin1String("/rest/v1/user"))) {
            sawUpsert = true;
            QVERIFY2(!call.at(2).toByteArray().contains("\"role\""), call.at(2).toByteArray().constData());
        }
    }
    // The loop must have seen at least one user-table request, or its check proved nothing.
    QVERIFY(sawUpsert);
    // Without a user the save is refused before any call.
    QVERIFY(QCoro::waitFor(failureOf([]() -> QCoro::Task<QJsonValue> {
        co_await saveProfile(sampleValues(), QString(), false);
        co_return QJsonValue();
    }()))
                .has_value());
}

void TstAccountService::signOutInOrder()
{
    signIn(LocalService::studentEmail(), studentPassword);
    // The device's token belongs to whoever signed in on it last.
    sql(QStringLiteral("insert into public.push_tokens (user_id, token) values ('%1', '%2') "
                       "on conflict (token) do update set user_id = excluded.user_id")
            .arg(LocalService::studentId(), QString::fromLatin1(AuthProvider::kDesktopPushToken)));
    QStringList steps;
    // The order in which push-token and logout requests go out is recorded. The connection is
    // dropped after sign-out so that later requests do not change the list.
    auto conn = connect(&http(), &HttpTransport::requestSent, this,
        [&steps](const QByteArray &method, const QUrl &url, const QByteArray &) {
            if (url.path().endsWith(QLatin1String("/push_tokens")))
                steps << QStringLiteral("push-token ") + QString::fromLatin1(method);
            else if (url.path().endsWith(QLatin1String("/logout")))
                steps << QStringLiteral("sign-out");
        });
    SignOutHooks hooks;
    // The hooks add their own steps to the same list, so their position relative to the HTTP calls
    // is checked too.
    hooks.flushTracking = [&steps]() -> QCoro::Task<std::optional<QString>> {
        steps << QStringLiteral("flush");
        co_return QStringLiteral("offline"); // a failed flush is only logged
    };
    hooks.revokeProviderToken = [&steps](const QString &) { steps << QStringLiteral("revoke"); };
    frame::Router router(QStringLiteral("/settings"));
    SignOut signOut(&router, hooks);
    QVERIFY(QCoro::waitFor(signOut.signOut()));
    disconnect(conn);
    // A password session carries no Google token: nothing to revoke.
    QCOMPARE(steps, (QStringList { "push-token DELETE", "flush", "sign-out" }));
    QCOMPARE(router.currentPath(), QStringLiteral("/login"));
    // Depth 1 means the login route replaced the navigation stack instead of being pushed onto it.
    QCOMPARE(router.depth(), 1);
    QVERIFY(m_h.client->auth().currentSession().isNull());
    // Deleting the device's token leaves the student with no push tokens at all.
    QCOMPARE(sql(QStringLiteral("select count(*) from public.push_tokens where user_id = '%1'")
                     .arg(LocalService::studentId())),
        QStringLiteral("0"));
    QVERIFY(!signOut.isSigningOut());
    // The token is percent-encoded in the query, so '/' becomes %2F and '+' becomes %2B.
    QCOMPARE(googleRevokeUrl(QStringLiteral("a/b+c")).toString(QUrl::FullyEncoded),
        QStringLiteral("https://oauth2.googleapis.com/revoke?token=a%2Fb%2Bc"));
}

// This test uses the full application object, unlike the rules test.
QTEST_MAIN(TstAccountService)
#include "tst_account_service.moc"
