// Courses, enrollments, votes, placements and profiles on the local service, judged per caller:
// anonymous, a student without enrollments, an enrolled student, a student whose enrollments ran
// out, and an admin. The seeded demo content is the fixture (service/seed).
#include "LocalService.h"
#include "ServiceClient.h"

#include <QtTest>

using namespace korvana::test;

namespace {

enum class Caller { Anon, Student, Enrolled, Expired, Admin };

// Anon maps to an empty id, and emailOf to an empty email; as() never asks for a token in that
// case.
QString idOf(Caller c)
{
    switch (c) {
    case Caller::Student:
        return LocalService::studentId();
    case Caller::Enrolled:
        return LocalService::enrolledStudentId();
    case Caller::Expired:
        return LocalService::expiredStudentId();
    case Caller::Admin:
        return LocalService::adminId();
    case Caller::Anon:
        break;
    }
    return {};
}

QString emailOf(Caller c)
{
    switch (c) {
    case Caller::Student:
        return LocalService::studentEmail();
    case Caller::Enrolled:
        return LocalService::enrolledStudentEmail();
    case Caller::Expired:
        return LocalService::expiredStudentEmail();
    case Caller::Admin:
        return LocalService::adminEmail();
    case Caller::Anon:
        break;
    }
    return {};
}

// Compact JSON body for the REST posts below.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Values of one field over the rows of an answer, in answer order.
QList<qint64> ids(const QJsonArray &rows, const QString &field = QStringLiteral("id"))
{
    QList<qint64> out;
    for (const auto &r : rows)
        out << r.toObject().value(field).toInteger();
    return out;
}

// Both ends are included: range(1, 36) holds 36 ids.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 i = from; i <= to; ++i)
        out << i;
    return out;
}

// The public catalogue in its listing order: the Gorkhapatra course (sort order 0), 1…36, then the
// larger catalogue's 43…126 (no sort order); a page holds 50.
const QList<qint64> kPublic = QList<qint64> { 37 } + range(1, 36) + range(43, 126);
// kPublic holds 1 + 36 + 84 = 121 ids. Its first page of 50 ends at course 55, and its third page,
// from offset 100, runs 106…126. Course 42 is in none of these lists.
const QList<qint64> kHidden { 38, 39, 40, 41 };
// Everything an admin may list, in listing order.
const QList<qint64> kAll = QList<qint64> { 37 } + range(1, 36) + range(38, 41) + range(43, 126);
// Announced courses, all inside kPublic; overviewAndSettings expects 121 − 6 = 115 live courses.
const QList<qint64> kComingSoon { 4, 8, 17, 22, 29, 35 };

} // namespace

Q_DECLARE_METATYPE(Caller)

class CoursesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> as(Caller c)
    {
        // A fresh client per call. Without a token it keeps the anon key as bearer; otherwise it
        // carries a token the service mints for the caller's id and email, with no sign-in round
        // trip.
        auto client = std::make_unique<ServiceClient>(m_service);
        if (c != Caller::Anon)
            client->setToken(m_service.accessToken(idOf(c), emailOf(c)));
        return client;
    }

private Q_SLOTS:
    // One service serves the whole run. Qt runs these slots in declaration order, and each test
    // sees whatever earlier tests left behind.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    // First, while the seed is untouched: the totals other tests change.
    void overviewAndSettings()
    {
        auto c = as(Caller::Student);
        HttpReply r = c->rpc(QStringLiteral("get_app_overview_stats"), {});
        QCOMPARE(r.status, 200);
        const QJsonObject stats = r.object();
        QCOMPARE(stats.value("live_courses").toInt(), int(kPublic.size() - kComingSoon.size()));
        // Onboarded, active students: Sita, Ram, Gita, Hari and Bina, and the four practice learners
        // (not the admin, reviewer or Maya).
        QCOMPARE(stats.value("happy_students").toInt(), 9);
        QVERIFY(stats.contains("questions") && stats.contains("study_notes"));
        // Expected as the UTC date 400 days before today, so the check holds whatever day the test
        // runs.
        QCOMPARE(stats.value("trusted_since").toString(),
            QDateTime::currentDateTimeUtc().addDays(-400).date().toString(Qt::ISODate));
        QCOMPARE(as(Caller::Anon)->rpc(QStringLiteral("get_app_overview_stats"), {}).status, 401);

        r = c->rpc(QStringLiteral("get_gorkhapattra_course_id"), {});
        QCOMPARE(r.status, 200);
        // The RPC answers a bare number, which json() unwraps.
        QCOMPARE(r.json().toInteger(), qint64(37));

        // Settings are readable without signing in. The answer is a list of key/value rows, folded
        // here into a map by key.
        r = as(Caller::Anon)
                ->rpc(
                    QStringLiteral("get_resolved_settings"), { { "p_platform", "web" }, { "p_app_version", "0.0.0" } });
        QMap<QString, QJsonValue> settings;
        for (const auto &row : r.array())
            settings.insert(row.toObject().value("key").toString(), row.toObject().value("value"));
        QCOMPARE(settings.value("auth.reviewer_mode").toBool(), true);
        QCOMPARE(settings.value("exam_only_course_id").toInteger(), qint64(12));
    }

    // Each demo account is at the stage the README gives it, as the client's gates read it.
    void demoAccountsAtEveryStage_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password"); // empty: a Google account of the chooser
        QTest::addColumn<QString>("role"); // empty: no profile row
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("interests");
        // profileWrites, which runs later, gives this account a profile row; the 406 expected here
        // depends on that order.
        QTest::newRow("new") << LocalService::newStudentEmail() << LocalService::newStudentId() << QString()
                             << QString() << false << false;
        QTest::newRow("started") << LocalService::startedStudentEmail() << LocalService::startedStudentId() << QString()
                                 << QStringLiteral("student") << false << false;
        QTest::newRow("onboarded") << LocalService::onboardedStudentEmail() << LocalService::onboardedStudentId()
                                   << QString() << QStringLiteral("student") << true << false;
        QTest::newRow("set up") << LocalService::studentEmail() << LocalService::studentId() << QString()
                                << QStringLiteral("student") << true << true;
        QTest::newRow("enrolled") << LocalService::enrolledStudentEmail() << LocalService::enrolledStudentId()
                                  << QString() << QStringLiteral("student") << true << true;
        QTest::newRow("expired") << LocalService::expiredStudentEmail() << LocalService::expiredStudentId() << QString()
                                 << QStringLiteral("student") << true << true;
        QTest::newRow("password student")
            << LocalService::passwordStudentEmail() << LocalService::passwordStudentId()
            << m_service.passwordStudentPassword() << QStringLiteral("student") << true << true;
        QTest::newRow("reviewer") << LocalService::reviewerEmail() << LocalService::reviewerId()
                                  << m_service.reviewerPassword() << QStringLiteral("google_reviewer") << true << true;
        QTest::newRow("admin") << LocalService::adminEmail() << LocalService::adminId() << m_service.adminPassword()
                               << QStringLiteral("admin") << true << true;
    }

    void demoAccountsAtEveryStage()
    {
        QFETCH(QString, email);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(bool, onboarded);
        QFETCH(bool, interests);
        ServiceClient c(m_service);
        // Chooser accounts have no password: the test checks that the auth row is a google one
        // with that email, then uses a minted token. The other accounts sign in by password and
        // must come back with the expected id.
        if (password.isEmpty()) {
            QCOMPARE(
                m_service.sql(
                    QStringLiteral("SELECT provider FROM auth.users WHERE id = '%1' AND email = '%2'").arg(id, email)),
                QByteArray("google"));
            c.setToken(m_service.accessToken(id, email));
        } else {
            QVERIFY(c.signIn(email, password));
            QCOMPARE(c.userId(), id);
        }
        // The single-object Accept header turns zero matching rows into an error, so an account
        // without a profile row answers 406 instead of an empty list.
        HttpReply r = c.get(QStringLiteral("/rest/v1/user?select=role,has_completed_onboarding&id=eq.") + id,
            { { "Accept", "application/vnd.pgrst.object+json" } });
        if (role.isEmpty()) {
            QCOMPARE(r.status, 406);
            return;
        }
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("role").toString(), role);
        QCOMPARE(r.object().value("has_completed_onboarding").toBool(), onboarded);
        // Interests count as set when the user has at least one selected-category row.
        r = c.get(QStringLiteral("/rest/v1/user_selected_category?select=category_id&user_id=eq.") + id);
        QCOMPARE(!r.array().isEmpty(), interests);
    }

    // Who gets which listing: hidden courses only ever to admins, whatever else the caller holds.
    void catalogueByCaller_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<qint64>>("expected");
        const QJsonObject onlyHidden { { "p_only_hidden", true } };
        const QJsonObject withHidden { { "p_include_hidden", true } };
        // The full argument set the client sends for a first page of 50.
        const QJsonObject clientDefaults { { "p_offset", 0 }, { "p_limit", 50 }, { "p_only_hidden", false },
            { "p_include_hidden", false } };
        // First page: course 37, then 1…36, then 43…55.
        QTest::newRow("anon, public") << Caller::Anon << clientDefaults << 200 << kPublic.mid(0, 50);
        QTest::newRow("student, public") << Caller::Student << clientDefaults << 200 << kPublic.mid(0, 50);
        QTest::newRow("admin, public") << Caller::Admin << clientDefaults << 200 << kPublic.mid(0, 50);
        QTest::newRow("admin, hidden only") << Caller::Admin << onlyHidden << 200 << kHidden;
        // The first 50 with hidden courses are 37, 1…36, 38…41 and 43…51.
        QTest::newRow("admin, with hidden") << Caller::Admin << withHidden << 200 << kAll.mid(0, 50);
        QTest::newRow("anon, hidden only") << Caller::Anon << onlyHidden << 401 << QList<qint64>();
        QTest::newRow("student, hidden only") << Caller::Student << onlyHidden << 403 << QList<qint64>();
        // Holding a hidden course's enrollment opens the course, not the hidden listing.
        QTest::newRow("enrolled, hidden only") << Caller::Enrolled << onlyHidden << 403 << QList<qint64>();
        QTest::newRow("expired, with hidden") << Caller::Expired << withHidden << 403 << QList<qint64>();
        // The role comes from the caller's own profile, never from an argument.
        QTest::newRow("student naming the admin")
            << Caller::Student << QJsonObject { { "p_only_hidden", true }, { "p_user_id", LocalService::adminId() } }
            << 403 << QList<qint64>();
    }

    void catalogueByCaller()
    {
        QFETCH(Caller, caller);
        QFETCH(QJsonObject, args);
        QFETCH(int, status);
        QFETCH(QList<qint64>, expected);
        const HttpReply r = as(caller)->rpc(QStringLiteral("get_courses_v2"), args);
        QCOMPARE(r.status, status);
        if (status != 200) {
            // Refusals carry SQLSTATE 42501 (insufficient privilege) in the JSON error body.
            QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
            return;
        }
        QList<qint64> got = ids(r.array());
        // Only when hidden courses are included is order ignored, by sorting both lists before
        // comparing. expected is a local copy, so sorting it leaves the data row as it was.
        if (args.value("p_include_hidden").toBool())
            std::sort(got.begin(), got.end()), std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
    }

    void catalogueFilters_data()
    {
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QList<qint64>>("expected");
        // A top-level category takes in its sub-categories.
        QTest::newRow("banking subtree") << QJsonObject { { "p_category_id", 5 } } << range(14, 22);
        QTest::newRow("one sub-category") << QJsonObject { { "p_category_id", 6 } } << range(14, 17);
        QTest::newRow("paid in a subtree") << QJsonObject { { "p_category_id", 5 }, { "p_is_free", false } }
                                           << QList<qint64> { 14, 15, 17, 18, 19, 21, 22 };
        QTest::newRow("free in a subtree")
            << QJsonObject { { "p_category_id", 5 }, { "p_is_free", true } } << QList<qint64> { 16, 20 };
        QTest::newRow("coming soon") << QJsonObject { { "p_is_coming_soon", true } } << kComingSoon;
        // Category 1, announced courses left out, free only; 37 comes first, as in the listing
        // order.
        QTest::newRow("available and free, PSC") << QJsonObject { { "p_category_id", 1 }, { "p_is_coming_soon", false },
            { "p_is_free", true } } << QList<qint64> { 37, 3, 7, 10, 13 };
        QTest::newRow("childless top level") << QJsonObject { { "p_category_id", 11 } } << range(30, 32);
        QTest::newRow("hidden category: nothing public") << QJsonObject { { "p_category_id", 13 } } << QList<qint64>();
        QTest::newRow("unknown category") << QJsonObject { { "p_category_id", 9999 } } << QList<qint64>();
        // Position 30 in kPublic is course 30, because 37 takes position 0 and 1…36 follow, so
        // five rows give 30…34.
        QTest::newRow("second page") << QJsonObject { { "p_offset", 30 }, { "p_limit", 5 } } << range(30, 34);
        // Position 100 is course 106; the remaining 21 rows run to 126, fewer than the limit.
        QTest::newRow("third page") << QJsonObject { { "p_offset", 100 }, { "p_limit", 50 } } << kPublic.mid(100);
        // Offset 150 lies beyond all 121 public courses and gives an empty list, not an error.
        QTest::newRow("past the end") << QJsonObject { { "p_offset", 150 }, { "p_limit", 50 } } << QList<qint64>();
    }

    void catalogueFilters()
    {
        QFETCH(QJsonObject, args);
        QFETCH(QList<qint64>, expected);
        // Filters run as a student with no enrollments, who sees only public courses.
        const HttpReply r = as(Caller::Student)->rpc(QStringLiteral("get_courses_v2"), args);
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r.array()), expected);
    }

    void catalogueRowShape()
    {
        // Category 2 limited to one row returns its first course, 1, whose fields are then checked
        // one by one.
        const HttpReply r
            = as(Caller::Student)->rpc(QStringLiteral("get_courses_v2"), { { "p_category_id", 2 }, { "p_limit", 1 } });
        QCOMPARE(r.status, 200);
        const QJsonObject row = r.array().first().toObject();
        QCOMPARE(row.value("id").toInteger(), qint64(1));
        QCOMPARE(row.value("title").toObject().value("en").toString(),
            QStringLiteral("Section Officer Complete Preparation"));
        QCOMPARE(row.value("category_data").toObject().value("id").toInteger(), qint64(2));
        QCOMPARE(row.value("image_path").toString(), QStringLiteral("courses/section-officer-complete.png"));
        QCOMPARE(row.value("price").toDouble(), 2499.0);
        QCOMPARE(row.value("original_price").toDouble(), 3999.0);
        QCOMPARE(row.value("is_free").toBool(), false);
        QVERIFY(row.value("tags").isArray());
        // Both vote fields are present on the row even though this caller has not voted for the
        // course.
        QVERIFY(row.value("user_has_voted").isBool() && row.value("vote_count").isDouble());
        // The course's image is served from the public bucket.
        QCOMPARE(as(Caller::Anon)
                     ->get(QStringLiteral("/storage/v1/object/public/kor-vana/") + row.value("image_path").toString())
                     .status,
            200);
        // A negative limit is a bad request.
        QCOMPARE(as(Caller::Student)->rpc(QStringLiteral("get_courses_v2"), { { "p_limit", -1 } }).status, 400);
    }

    // Whether the caller voted follows the token whatever p_user_id says; counts are everyone's.
    void userHasVotedIsTheCallers_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QString>("claimedUser");
        QTest::addColumn<QList<qint64>>("voted");
        // Seeded votes: 4 by Sita, Gita and Hari; 22 by Sita; 17 by Gita; 35 by Bina.
        QTest::newRow("student as herself") << Caller::Student << LocalService::studentId() << QList<qint64> { 4, 22 };
        QTest::newRow("student claiming another")
            << Caller::Student << LocalService::enrolledStudentId() << QList<qint64> { 4, 22 };
        QTest::newRow("enrolled claiming another")
            << Caller::Enrolled << LocalService::studentId() << QList<qint64> { 4, 17 };
        QTest::newRow("anon claiming a user") << Caller::Anon << LocalService::studentId() << QList<qint64>();
        QTest::newRow("admin, no votes") << Caller::Admin << QString() << QList<qint64>();
    }

    void userHasVotedIsTheCallers()
    {
        QFETCH(Caller, caller);
        QFETCH(QString, claimedUser);
        QFETCH(QList<qint64>, voted);
        // Limiting to announced courses leaves exactly the six of kComingSoon, all within one page
        // of 100.
        QJsonObject args { { "p_offset", 0 }, { "p_limit", 100 }, { "p_is_coming_soon", true } };
        // An empty claimedUser sends no p_user_id at all.
        if (!claimedUser.isEmpty())
            args.insert("p_user_id", claimedUser);
        const HttpReply r = as(caller)->rpc(QStringLiteral("get_courses_v2"), args);
        QCOMPARE(r.status, 200);
        QList<qint64> got;
        QMap<qint64, int> counts;
        for (const auto &v : r.array()) {
            const QJsonObject row = v.toObject();
            if (row.value("user_has_voted").toBool())
                got << row.value("id").toInteger();
            counts.insert(row.value("id").toInteger(), row.value("vote_count").toInt());
        }
        QCOMPARE(got, voted);
        // Counts cover every user's votes, whoever asks: 4 has three; 17, 22 and 35 one each; 8
        // and 29 none.
        QCOMPARE(counts, (QMap<qint64, int> { { 4, 3 }, { 8, 0 }, { 17, 1 }, { 22, 1 }, { 29, 0 }, { 35, 1 } }));
    }

    void voteToggle_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<qint64>("course");
        QTest::addColumn<QString>("asUser"); // empty: the caller's own id
        QTest::addColumn<int>("status");
        QTest::newRow("announced course") << Caller::Student << qint64(8) << QString() << 201;
        QTest::newRow("course on sale") << Caller::Student << qint64(1) << QString() << 403;
        QTest::newRow("in someone's name") << Caller::Student << qint64(8) << LocalService::enrolledStudentId() << 403;
        QTest::newRow("announced in a hidden category") << Caller::Student << qint64(41) << QString() << 403;
        QTest::newRow("admin, hidden category") << Caller::Admin << qint64(41) << QString() << 201;
        QTest::newRow("anonymous") << Caller::Anon << qint64(8) << LocalService::studentId() << 401;
    }

    void voteToggle()
    {
        QFETCH(Caller, caller);
        QFETCH(qint64, course);
        QFETCH(QString, asUser);
        QFETCH(int, status);
        auto c = as(caller);
        // The vote names the user under test. Anon's own id would be empty, but the anonymous row
        // always names a user.
        const QString user = asUser.isEmpty() ? idOf(caller) : asUser;
        // Counts this course's votes directly in the database, outside the row rules, as the text
        // the sql call returns.
        const auto count = [&] {
            return m_service.sql(
                QStringLiteral("SELECT count(*) FROM public.course_vote WHERE course_id = %1").arg(course));
        };
        const QByteArray before = count();
        HttpReply r
            = c->post(QStringLiteral("/rest/v1/course_vote"), json({ { "course_id", course }, { "user_id", user } }));
        QCOMPARE(r.status, status);
        // A refused vote must carry code 42501 and leave the count unchanged.
        if (status != 201) {
            QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
            QCOMPARE(count(), before);
            return;
        }
        // The count comes back as text, so both sides are converted to numbers before adding 1.
        QCOMPARE(count().toInt(), before.toInt() + 1);
        // A second vote is a conflict, removing it toggles back.
        QCOMPARE(c->post(QStringLiteral("/rest/v1/course_vote"), json({ { "course_id", course }, { "user_id", user } }))
                     .status,
            409);
        // Removing the vote restores the count, so later rows and tests see the seeded totals
        // again.
        r = c->send(
            "DELETE", QStringLiteral("/rest/v1/course_vote?course_id=eq.%1&user_id=eq.%2").arg(course).arg(user));
        QCOMPARE(r.status, 204);
        QCOMPARE(count(), before);
    }

    // Removing another user's vote removes nothing.
    void votesOfOthersStay()
    {
        const QByteArray before = m_service.sql(QStringLiteral("SELECT count(*) FROM public.course_vote"));
        const HttpReply r = as(Caller::Student)
                                ->send("DELETE",
                                    QStringLiteral("/rest/v1/course_vote?course_id=eq.17&user_id=eq.")
                                        + LocalService::enrolledStudentId());
        // DELETE answers 204 even though the row rules hide the other user's vote; only the
        // unchanged total shows that nothing was removed.
        QCOMPARE(r.status, 204);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.course_vote")), before);
    }

    // The enrollment rule at its edges, inside one transaction so that "now" is one instant.
    void enrollmentValidity_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("expiry"); // SQL expression
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("enrolled");
        QTest::newRow("active, never expires") << true << QStringLiteral("NULL") << false << true;
        QTest::newRow("expires a microsecond from now")
            << true << QStringLiteral("now() + interval '1 microsecond'") << false << true;
        // An expiry equal to now is already expired, while one microsecond later still counts, so
        // the rule is expiry strictly after now.
        QTest::newRow("expires exactly now") << true << QStringLiteral("now()") << false << false;
        QTest::newRow("expired a second ago")
            << true << QStringLiteral("now() - interval '1 second'") << false << false;
        QTest::newRow("inactive, future expiry")
            << false << QStringLiteral("now() + interval '30 days'") << false << false;
        QTest::newRow("inactive, never expires") << false << QStringLiteral("NULL") << false << false;
        QTest::newRow("deleted, future expiry")
            << true << QStringLiteral("now() + interval '30 days'") << true << false;
    }

    void enrollmentValidity()
    {
        QFETCH(bool, active);
        QFETCH(QString, expiry);
        QFETCH(bool, deleted);
        QFETCH(bool, enrolled);
        // The connection ends without COMMIT, so nothing of this stays.
        QString error;
        // now() is fixed at the start of the transaction, so the inserted expiry and the check
        // compare the same instant. The JWT claims and role are set with transaction-local scope,
        // so the check runs as this student under the authenticated role, as a request would.
        const QByteArray answer = m_service.sql(
            QStringLiteral(
                "BEGIN;"
                "INSERT INTO public.course_enrollment (user_id, course_id, expiry_date, is_active, deleted_at) "
                "VALUES ('%1', 30, %2, %3, %4);"
                "SELECT set_config('request.jwt.claims', '{\"role\":\"authenticated\",\"sub\":\"%1\"}', true);"
                "SET LOCAL ROLE authenticated;"
                "SELECT public.is_user_enrolled_in_course(30);")
                .arg(LocalService::studentId(), expiry, active ? QStringLiteral("true") : QStringLiteral("false"),
                    deleted ? QStringLiteral("now()") : QStringLiteral("NULL")),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The sql call returns the last statement's result as text: t or f for a boolean.
        QCOMPARE(answer, QByteArray(enrolled ? "t" : "f"));
    }

    void enrollmentCheckByCaller_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<qint64>("course");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("enrolled");
        QTest::newRow("enrolled, expires in days") << Caller::Enrolled << qint64(14) << 200 << true;
        QTest::newRow("enrolled, never expires") << Caller::Enrolled << qint64(23) << 200 << true;
        QTest::newRow("enrolled, hidden course") << Caller::Enrolled << qint64(39) << 200 << true;
        QTest::newRow("enrolled, other course") << Caller::Enrolled << qint64(5) << 200 << false;
        QTest::newRow("expired") << Caller::Expired << qint64(5) << 200 << false;
        QTest::newRow("switched off") << Caller::Expired << qint64(9) << 200 << false;
        QTest::newRow("deleted") << Caller::Expired << qint64(18) << 200 << false;
        QTest::newRow("student") << Caller::Student << qint64(14) << 200 << false;
        // An admin opens everything, but holds no enrollment.
        QTest::newRow("admin") << Caller::Admin << qint64(14) << 200 << false;
        QTest::newRow("anonymous") << Caller::Anon << qint64(14) << 401 << false;
    }

    void enrollmentCheckByCaller()
    {
        QFETCH(Caller, caller);
        QFETCH(qint64, course);
        QFETCH(int, status);
        QFETCH(bool, enrolled);
        const HttpReply r
            = as(caller)->rpc(QStringLiteral("is_user_enrolled_in_course"), { { "p_course_id", course } });
        QCOMPARE(r.status, status);
        // Only a 200 carries a boolean body to compare.
        if (status == 200)
            QCOMPARE(r.json().toBool(), enrolled);
    }

    // What each caller reads of each table (row rules), as ids in order.
    void rowRules_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<qint64>>("expected");
        // id:course_id renames the column to id, so ids() reads course ids from these rows.
        const QString enrollments = QStringLiteral("course_enrollment?select=id:course_id&order=course_id");
        QTest::newRow("enrollments: anon") << Caller::Anon << enrollments << 200 << QList<qint64>();
        QTest::newRow("enrollments: student") << Caller::Student << enrollments << 200 << QList<qint64>();
        QTest::newRow("enrollments: enrolled")
            << Caller::Enrolled << enrollments << 200 << QList<qint64> { 1, 14, 23, 39 };
        QTest::newRow("enrollments: expired, deleted left out")
            << Caller::Expired << enrollments << 200 << QList<qint64> { 5, 9 };
        // The admin reads every enrollment, including the deleted one for 18 and two for course 5.
        QTest::newRow("enrollments: admin")
            << Caller::Admin << enrollments << 200 << QList<qint64> { 1, 5, 5, 9, 14, 18, 23, 39 };
        // Matches courses that are hidden themselves or that sit in category 13.
        const QString hidden = QStringLiteral("course?select=id&or=(is_hidden.eq.true,category_id.eq.13)&order=id");
        QTest::newRow("hidden courses: anon") << Caller::Anon << hidden << 200 << QList<qint64>();
        QTest::newRow("hidden courses: student") << Caller::Student << hidden << 200 << QList<qint64>();
        // The enrollment opens hidden course 39 to its holder, and no other hidden course.
        QTest::newRow("hidden courses: enrolled") << Caller::Enrolled << hidden << 200 << QList<qint64> { 39 };
        QTest::newRow("hidden courses: expired") << Caller::Expired << hidden << 200 << QList<qint64>();
        QTest::newRow("hidden courses: admin") << Caller::Admin << hidden << 200 << kHidden;
        QTest::newRow("deleted course: admin")
            << Caller::Admin << QStringLiteral("course?select=id&id=eq.42") << 200 << QList<qint64>();
        // Tiers are read as their durations in days, in the tiers' own order.
        const QString tiers
            = QStringLiteral("course_pricing_tiers?select=id:duration_days&course_id=eq.39&order=order");
        QTest::newRow("hidden course tiers: student") << Caller::Student << tiers << 200 << QList<qint64>();
        QTest::newRow("hidden course tiers: enrolled")
            << Caller::Enrolled << tiers << 200 << QList<qint64> { 90, 180, 365 };
        // Course 6 has a deleted tier that must not appear even for an anonymous reader.
        QTest::newRow("deleted tier left out: anon")
            << Caller::Anon << QStringLiteral("course_pricing_tiers?select=id:duration_days&course_id=eq.6&order=order")
            << 200 << QList<qint64> { 90, 180, 365 };
        const QString material = QStringLiteral("app_video_placements?select=id:course_id&course_id=eq.39");
        QTest::newRow("hidden course videos: student") << Caller::Student << material << 200 << QList<qint64>();
        QTest::newRow("hidden course videos: enrolled") << Caller::Enrolled << material << 200 << QList<qint64> { 39 };
        const QString votes = QStringLiteral("course_vote?select=id:course_id&order=course_id");
        // Votes and interests refuse anonymous callers with 401, while enrollments answer anon
        // with an empty list.
        QTest::newRow("votes: anon") << Caller::Anon << votes << 401 << QList<qint64>();
        QTest::newRow("votes: student, own only") << Caller::Student << votes << 200 << QList<qint64> { 4, 22 };
        // Even an admin sees only their own votes, and the admin has cast none.
        QTest::newRow("votes: admin, own only") << Caller::Admin << votes << 200 << QList<qint64>();
        const QString interests = QStringLiteral("user_selected_category?select=id:category_id&order=category_id");
        QTest::newRow("interests: anon") << Caller::Anon << interests << 401 << QList<qint64>();
        QTest::newRow("interests: enrolled, own only")
            << Caller::Enrolled << interests << 200 << QList<qint64> { 2, 6, 9 };
        QTest::newRow("interests: admin, own only") << Caller::Admin << interests << 200 << QList<qint64> { 2, 6 };
    }

    void rowRules()
    {
        QFETCH(Caller, caller);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QList<qint64>, expected);
        const HttpReply r = as(caller)->get(QStringLiteral("/rest/v1/") + query);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(ids(r.array()), expected);
    }

    // The reads of the enrolled-courses list and of the promotion flags, as the client sends them.
    void enrolledCoursesAndPromotionReads()
    {
        auto c = as(Caller::Enrolled);
        // The enrolled student's active, undeleted enrollments with each course embedded; sorting
        // makes the check independent of the answer's order.
        HttpReply r = c->get(QStringLiteral("/rest/v1/course_enrollment?select=expiry_date,course(id,title,sub_title,"
                                            "image_path,tags)&user_id=eq.%1&is_active=eq.true&deleted_at=is.null")
                                 .arg(LocalService::enrolledStudentId()));
        QCOMPARE(r.status, 200);
        QList<qint64> courses;
        for (const auto &row : r.array())
            courses << row.toObject().value("course").toObject().value("id").toInteger();
        std::sort(courses.begin(), courses.end());
        QCOMPARE(courses, (QList<qint64> { 1, 14, 23, 39 }));

        // Nine tiers for courses 1, 2 and 33 together.
        r = c->get(QStringLiteral("/rest/v1/course_pricing_tiers?select=id,course_id,is_active&course_id=in.(1,2,33)"
                                  "&deleted_at=is.null&order=order.asc"));
        QCOMPARE(r.status, 200);
        QStringList tierIds;
        int inactive = 0;
        for (const auto &row : r.array()) {
            // Tier ids are kept as strings so they can be joined into the in.(…) list of the next
            // query.
            tierIds << QString::number(row.toObject().value("id").toInteger());
            inactive += row.toObject().value("is_active").toBool() ? 0 : 1;
        }
        QCOMPARE(tierIds.size(), 9);
        QCOMPARE(inactive, 2); // course 2 sells only its 12-month tier
        // Promotions are read anonymously, each discount with its promotion embedded as an object.
        r = as(Caller::Anon)
                ->get(QStringLiteral(
                    "/rest/v1/promotion_tier_discounts?select=id,promotion_id,course_pricing_tier_id,discount_type,"
                    "discount_value,deleted_at,promotions(id,title,description,image_path,start_at,end_at,"
                    "is_active,max_uses,uses_count)&deleted_at=is.null&course_pricing_tier_id=in.(%1)")
                          .arg(tierIds.join(',')));
        QCOMPARE(r.status, 200);
        QMap<QString, int> byType;
        for (const auto &row : r.array()) {
            const QJsonObject o = row.toObject();
            QVERIFY(o.value("promotions").isObject());
            byType[o.value("discount_type").toString()] += 1;
        }
        // Dashain 20 % on course 1's three tiers, Engineers' Week Rs. 500 on course 33's.
        QCOMPARE(byType, (QMap<QString, int> { { "percentage", 3 }, { "fixed", 3 } }));
        // Clients only read prices.
        QCOMPARE(as(Caller::Admin)
                     ->send("PATCH", QStringLiteral("/rest/v1/course_pricing_tiers?course_id=eq.1"),
                         json({ { "price", 1 } }))
                     .status,
            403);
        // A student cannot enroll by inserting a row; even an enrolled one gets 403.
        QCOMPARE(as(Caller::Enrolled)
                     ->post(QStringLiteral("/rest/v1/course_enrollment"),
                         json({ { "user_id", LocalService::enrolledStudentId() }, { "course_id", 5 } }))
                     .status,
            403);
    }

    void courseStats_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<qint64>("course");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("videos");
        // Five active study videos with an id (one has no video, one is switched off).
        QTest::newRow("course with material") << Caller::Student << qint64(1) << 200 << 5;
        QTest::newRow("course without material") << Caller::Student << qint64(2) << 200 << 0;
        // A hidden course the caller is not enrolled in is a bad request, not an empty result.
        QTest::newRow("hidden course, not enrolled") << Caller::Student << qint64(39) << 400 << 0;
        QTest::newRow("hidden course, enrolled") << Caller::Enrolled << qint64(39) << 200 << 1;
        QTest::newRow("anonymous") << Caller::Anon << qint64(1) << 401 << 0;
    }

    void courseStats()
    {
        QFETCH(Caller, caller);
        QFETCH(qint64, course);
        QFETCH(int, status);
        QFETCH(int, videos);
        const HttpReply r = as(caller)->rpc(QStringLiteral("get_course_stats"), { { "p_course_id", course } });
        QCOMPARE(r.status, status);
        if (status == 200) {
            QCOMPARE(r.object().value("videos").toInt(), videos);
            // notes and questions are only checked for presence.
            QVERIFY(r.object().contains("notes") && r.object().contains("questions"));
        }
    }

    // The placement reads of the guide banners, help videos and study materials.
    void placementReads()
    {
        auto anon = as(Caller::Anon);
        // Active, with a video id, for the login how-to key, shown on a screen: exactly one
        // placement matches.
        HttpReply r
            = anon->get(QStringLiteral("/rest/v1/app_video_placements?select=*&is_active=eq.true&youtube_video_id="
                                       "not.is.null&key=in.(auth.login_how_to)&display_in=in.(screen,both)"
                                       "&order=sort_order.asc"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array().size(), 1);
        QCOMPARE(r.array().first().toObject().value("youtube_video_id").toString(), QStringLiteral("kvDemoLogin"));
        // A course-specific guide and the general one for the same key.
        r = anon->get(
            QStringLiteral("/rest/v1/app_video_placements?select=course_id&key=in.(course.whats_included)"
                           "&or=(course_id.is.null,course_id.eq.1)&display_in=in.(screen,both)&order=sort_order"));
        // Both the course-1 guide and the general one, whose course_id is null, come back for that
        // key.
        QCOMPARE(r.array().size(), 2);
        r = anon->get(
            QStringLiteral("/rest/v1/app_video_placements?select=tag&is_active=eq.true&course_id=eq.1"
                           "&placement_group=eq.study_guide&youtube_video_id=not.is.null&order=sort_order.asc"));
        QStringList tags;
        for (const auto &row : r.array())
            tags << row.toObject().value("tag").toString(QStringLiteral("-"));
        QCOMPARE(tags, (QStringList { "past_papers", "past_papers", "exam_tips", "-", "-" }));
        r = anon->get(QStringLiteral("/rest/v1/app_video_placements?select=placement_group&is_active=eq.true"
                                     "&youtube_video_id=not.is.null&display_in=in.(help_videos,both)"));
        QSet<QString> groups;
        for (const auto &row : r.array())
            groups << row.toObject().value("placement_group").toString();
        // Collected into a set, so repeats and order do not matter.
        QCOMPARE(groups, (QSet<QString> { "app_tutorial", "features", "study_guide", "exam_tips" }));
        // Only well-formed video ids are stored.
        QString error;
        // The id carries a quote and an attribute-like fragment, which the table's check
        // constraint must reject; the check reads the error text sql reports.
        m_service.sql(QStringLiteral("INSERT INTO public.app_video_placements (key, title, youtube_video_id) "
                                     "VALUES ('x', '\"x\"', 'abc\" onload=\"x')"),
            &error);
        QVERIFY(error.contains(QStringLiteral("check constraint")));
    }

    // The profile as a client may write it: valid values only, and never its role.
    void profileWrites_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("role"); // role stored afterwards
        const QJsonObject complete { { "username", "Naya Bidyarthi" }, { "phone_number", "9812345678" },
            { "dob", "2000-01-31" }, { "gender", "prefer_not_to_say" }, { "location_province", "Lumbini Province" },
            { "location_district", "Eastern Rukum" }, { "school", "" }, { "education_level", "+2" },
            { "current_status", "Job Seeker" }, { "has_completed_onboarding", true }, { "is_active", true },
            { "role", "student" } };
        // Copies the complete form and overrides one field, so each failing row differs from a
        // valid write by exactly one value.
        auto with = [&](const char *key, const QJsonValue &v) {
            QJsonObject o = complete;
            o.insert(QLatin1String(key), v);
            return o;
        };
        // The new student has no profile row until the first row here creates it; later rows
        // upsert the same id.
        const QString fresh = LocalService::newStudentId();
        QTest::newRow("new profile") << fresh << complete << 201 << QStringLiteral("student");
        // Asking for admin still stores student: the client cannot raise the role.
        QTest::newRow("new profile asking for admin")
            << fresh << with("role", "admin") << 201 << QStringLiteral("student");
        QTest::newRow("admin saving the form stays admin")
            << LocalService::adminId() << complete << 201 << QStringLiteral("admin");
        QTest::newRow("reviewer saving the form stays reviewer")
            << LocalService::reviewerId() << complete << 201 << QStringLiteral("google_reviewer");
        QJsonObject noChoices = with("education_level", "");
        noChoices.insert("current_status", "");
        // Education level and current status may be empty strings.
        QTest::newRow("optional choices left empty") << fresh << noChoices << 201 << QStringLiteral("student");
        QTest::newRow("phone of 9 digits") << fresh << with("phone_number", "981234567") << 400 << QString();
        QTest::newRow("phone beginning with 96") << fresh << with("phone_number", "9612345678") << 400 << QString();
        QTest::newRow("phone with country code") << fresh << with("phone_number", "+9779812345") << 400 << QString();
        QTest::newRow("district of another province")
            << fresh << with("location_district", "Kaski") << 400 << QString();
        QTest::newRow("unknown gender") << fresh << with("gender", "Male") << 400 << QString();
        QTest::newRow("unknown status") << fresh << with("current_status", "Employed") << 400 << QString();
        // Exactly fifteen years before today.
        QTest::newRow("too young") << fresh << with("dob", QDate::currentDate().addYears(-15).toString(Qt::ISODate))
                                   << 400 << QString();
        QTest::newRow("short name") << fresh << with("username", "Al") << 400 << QString();
        // A finished onboarding requires a phone number, so a null one is refused.
        QTest::newRow("finished without a phone")
            << fresh << with("phone_number", QJsonValue::Null) << 400 << QString();
        QJsonObject partial { { "username", "Naya" } };
        // Only a name, sent to the now-existing profile, is accepted and leaves the role student.
        QTest::newRow("partial update") << fresh << partial << 201 << QStringLiteral("student");
    }

    void profileWrites()
    {
        QFETCH(QString, userId);
        QFETCH(QJsonObject, fields);
        QFETCH(int, status);
        QFETCH(QString, role);
        // The row is captured before the write, so a refused write can be shown to change nothing.
        const QByteArray before = m_service.sql(
            QStringLiteral("SELECT row_to_json(u)::text FROM public.\"user\" u WHERE id = '%1'").arg(userId));
        ServiceClient c(m_service);
        // A token minted for the profile's own id, so each write comes from the row's owner.
        c.setToken(m_service.accessToken(userId, QStringLiteral("someone@korvana.local")));
        fields.insert("id", userId);
        // on_conflict=id with merge-duplicates turns the post into an upsert: an existing row is
        // updated and the answer is still 201.
        const HttpReply r = c.post(QStringLiteral("/rest/v1/user?on_conflict=id"), json(fields),
            { { "Prefer", "resolution=merge-duplicates,return=representation" } });
        QCOMPARE(r.status, status);
        if (status == 201) {
            QCOMPARE(m_service.sql(QStringLiteral("SELECT role FROM public.\"user\" WHERE id = '%1'").arg(userId)),
                role.toUtf8());
        } else {
            // Refusals carry SQLSTATE 23514, a check violation, and the stored row must be byte
            // for byte what it was.
            QCOMPARE(r.object().value("code").toString(), QStringLiteral("23514"));
            QCOMPARE(
                m_service.sql(
                    QStringLiteral("SELECT row_to_json(u)::text FROM public.\"user\" u WHERE id = '%1'").arg(userId)),
                before);
        }
    }

    // Interests are the caller's own rows; another user's are neither written nor removed.
    void interestsOwnRowsOnly()
    {
        auto student = as(Caller::Student);
        // A snapshot of the enrolled student's interests as a comma-joined list, compared again at
        // the end.
        const QString others
            = m_service.sql(QStringLiteral("SELECT string_agg(category_id::text, ',' ORDER BY category_id) FROM "
                                           "public.user_selected_category WHERE user_id = '%1'")
                                .arg(LocalService::enrolledStudentId()));
        HttpReply r = student->post(QStringLiteral("/rest/v1/user_selected_category"),
            json({ { "user_id", LocalService::enrolledStudentId() }, { "category_id", 10 } }));
        // Inserting a row in another user's name is refused.
        QCOMPARE(r.status, 403);
        r = student->send("DELETE",
            QStringLiteral("/rest/v1/user_selected_category?user_id=eq.") + LocalService::enrolledStudentId());
        // A DELETE aimed at another user's rows answers 204 but matches nothing the caller may
        // see.
        QCOMPARE(r.status, 204);
        // The RPC replaces the caller's own set; reading it back, the row rules return only the
        // caller's rows.
        r = student->rpc(QStringLiteral("update_user_interests"), { { "category_ids", QJsonArray { 9, 12 } } });
        QCOMPARE(r.status, 200);
        QCOMPARE(
            ids(student->get(QStringLiteral("/rest/v1/user_selected_category?select=id:category_id&order=category_id"))
                    .array()),
            (QList<qint64> { 9, 12 }));
        // A hidden category cannot be chosen.
        r = student->rpc(QStringLiteral("update_user_interests"), { { "category_ids", QJsonArray { 9, 13 } } });
        // Choosing hidden category 13 is a conflict.
        QCOMPARE(r.status, 409);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT string_agg(category_id::text, ',' ORDER BY category_id) FROM "
                                              "public.user_selected_category WHERE user_id = '%1'")
                                   .arg(LocalService::enrolledStudentId())),
            others.toUtf8());
    }

    // Deleting an account takes its enrollments and votes along; the vote counts follow.
    void accountDeletionTakesCourseRows()
    {
        // A throwaway google account inserted directly into the database, with an enrollment in
        // course 2 and a vote for 29.
        const QString id = QStringLiteral("00000000-0000-4000-a000-0000000000d1");
        QString error;
        m_service.sql(QStringLiteral(
                          "INSERT INTO auth.users (id, email, provider) VALUES ('%1', 'going@korvana.local', 'google');"
                          "INSERT INTO public.course_enrollment (user_id, course_id) VALUES ('%1', 2);"
                          "INSERT INTO public.course_vote (course_id, user_id) VALUES (29, '%1');")
                          .arg(id),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Reads course 29's vote count from the anonymous listing of category 10; -1 means the
        // course was missing from the answer.
        auto votesOf29 = [&] {
            const HttpReply r = as(Caller::Anon)->rpc(QStringLiteral("get_courses_v2"), { { "p_category_id", 10 } });
            for (const auto &row : r.array())
                if (row.toObject().value("id").toInteger() == 29)
                    return row.toObject().value("vote_count").toInt();
            return -1;
        };
        // Course 29 has no seeded votes, so the new account's vote makes the count 1.
        QCOMPARE(votesOf29(), 1);
        ServiceClient c(m_service);
        c.setToken(m_service.accessToken(id, QStringLiteral("going@korvana.local")));
        // No id is sent: the account removed is the one the bearer token was minted for.
        const HttpReply r = c.post(QStringLiteral("/functions/v1/delete-account"), {});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("success").toBool(), true);
        // Enrollments plus votes of the deleted id must add up to 0.
        QCOMPARE(m_service.sql(
                     QStringLiteral("SELECT (SELECT count(*) FROM public.course_enrollment WHERE user_id = '%1') + "
                                    "(SELECT count(*) FROM public.course_vote WHERE user_id = '%1')")
                         .arg(id)),
            QByteArray("0"));
        // The public count drops with the removed vote.
        QCOMPARE(votesOf29(), 0);
    }

private:
    LocalService m_service;
};

QTEST_GUILESS_MAIN(CoursesTest)
#include "tst_service_courses.moc"
