// The service side of the preferences against the local service: upsert_user_preference keeps what a
// null leaves unchanged, and ["user-preferences"] reads the user's chosen categories.
#include "BackendHarness.h"
#include "LocalStore.h"
#include "PreferenceOperations.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QCoroTask>
#include <QtTest>

#include <memory>

using namespace korvana;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

namespace {
// The error a call ends with (waitFor does not carry exceptions out of a task).
QCoro::Task<std::optional<BackendError>> failureOf(QCoro::Task<QJsonObject> task)
{
    // Only a BackendError is caught and turned into a value. A task that completes yields nullopt,
    // so a test that expects a refusal sees an empty optional when the call is accepted. Any other
    // exception still leaves this coroutine.
    try {
        co_await std::move(task);
    } catch (const BackendError &e) {
        co_return e;
    }
    co_return std::nullopt;
}
} // namespace

// All slots share one harness, started once, and the reviewer session opened in initTestCase.
// QtTest runs slots in declaration order, so signedOutIsRefused has to stay last: it signs the
// client out for good.
class TstPreferencesService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void upsertKeepsWhatIsLeftNull();
    void selectedCategoriesOfTheUser();
    void signedOutIsRefused();

private:
    BackendHarness m_h;
};

// A failed start or sign-in aborts the whole test case, because every slot below needs the running
// local service and an authenticated client.
void TstPreferencesService::initTestCase()
{
    QString error;
    QVERIFY2(m_h.start(&error), qPrintable(error));
    const AuthResult r = QCoro::waitFor(
        m_h.client->auth().signInWithPassword(LocalService::reviewerEmail(), m_h.service.reviewerPassword()));
    QVERIFY(!r.error);
}

void TstPreferencesService::upsertKeepsWhatIsLeftNull()
{
    // The call passes no user id, yet the returned row must carry the signed-in reviewer's id;
    // language was given as nullopt and comes back as JSON null.
    QJsonObject row = QCoro::waitFor(frame::upsertUserPreference(QStringLiteral("dark"), std::nullopt));
    QCOMPARE(row.value("theme").toString(), QStringLiteral("dark"));
    QVERIFY(row.value("language").isNull());
    QCOMPARE(row.value("user_id").toString(), LocalService::reviewerId());
    // Only the language is given here. The theme must still be "dark" from the previous call,
    // which shows that a nullopt argument leaves the stored value as it was.
    row = QCoro::waitFor(frame::upsertUserPreference(std::nullopt, QStringLiteral("np")));
    QCOMPARE(row.value("theme").toString(), QStringLiteral("dark"));
    QCOMPARE(row.value("language").toString(), QStringLiteral("np"));
    // "sepia" is outside the themes the service accepts. The call must fail with a BackendError
    // carrying a message, not store the row.
    const auto refused = QCoro::waitFor(failureOf(frame::upsertUserPreference(QStringLiteral("sepia"), std::nullopt)));
    QVERIFY2(refused.has_value(), "an unknown theme was stored");
    QVERIFY(!refused->message.isEmpty());
}

void TstPreferencesService::selectedCategoriesOfTheUser()
{
    const QString uid = LocalService::reviewerId();
    // The reviewer's selections are cleared first so the empty case is checked from a known state:
    // with no rows, fetchUserPreferences answers JSON null rather than an empty object.
    m_h.service.sql(QStringLiteral("delete from public.user_selected_category where user_id = '%1'").arg(uid));
    QCOMPARE(QCoro::waitFor(frame::fetchUserPreferences(uid)), QJsonValue(QJsonValue::Null));
    // sql returns the raw text output, one id per line, so it is trimmed and split on newlines.
    // The test needs at least two categories in the database.
    const QList<QByteArray> cats
        = m_h.service.sql(QStringLiteral("select id from public.category order by id limit 2")).trimmed().split('\n');
    QCOMPARE(cats.size(), 2);
    m_h.service.sql(QStringLiteral("insert into public.user_selected_category (user_id, category_id) values "
                                   "('%1', %2), ('%1', %3)")
                        .arg(uid, QString::fromUtf8(cats[0]), QString::fromUtf8(cats[1])));
    // Another user's choice is not part of the answer.
    m_h.service.sql(QStringLiteral("insert into public.user_selected_category (user_id, category_id) values ('%1', %2) "
                                   "on conflict do nothing")
                        .arg(LocalService::adminId(), QString::fromUtf8(cats[0])));
    // Going through the query client also checks that the answer is cached under the key the query
    // defines.
    const QJsonValue v = QCoro::waitFor(m_h.queryClient->fetchQuery(frame::userPreferencesQuery(uid)));
    QJsonArray ids = v.toObject().value("selectedCategoryIds").toArray();
    QCOMPARE(ids.size(), 2);
    // The order of ids in the answer is not fixed, so their sums are compared. For example, ids 3
    // and 5 match either [3,5] or [5,3].
    QCOMPARE(ids.at(0).toInteger() + ids.at(1).toInteger(), cats[0].toLongLong() + cats[1].toLongLong());
    // The entry is the user's own: another account's key has nothing cached.
    QCOMPARE(m_h.queryClient->getQueryData(QJsonArray { "user-preferences", uid }), v);
    QVERIFY(m_h.queryClient->getQueryData(QJsonArray { "user-preferences", LocalService::adminId() }).isUndefined());
}

void TstPreferencesService::signedOutIsRefused()
{
    // Once signed out, the upsert must be refused by the service with error code "42501", not just
    // fail locally.
    QCoro::waitFor(m_h.client->auth().signOut());
    const auto refused = QCoro::waitFor(failureOf(frame::upsertUserPreference(QStringLiteral("light"), std::nullopt)));
    QVERIFY2(refused.has_value(), "a signed-out upsert was accepted");
    QCOMPARE(refused->code, QStringLiteral("42501"));
}

QTEST_MAIN(TstPreferencesService)
#include "tst_preferences_service.moc"
