// Practice on the local service, per caller: which questions a lesson gives (source, pass, free
// allowance, past-paper filters), its statistics, the daily quota of each user, the bulk submission
// (correctness, malformed items, resends, deleted questions, quota refusal, the mistake pool) and the
// row rules of likes, reports and ratings. The demo content is the fixture (service/seed 050, 051).
#include "../service/ServiceClient.h"
#include "LocalService.h"

#include <QtTest>

using namespace korvana::test;

namespace {

// Callers of the tests, each signed in with its own token: the newcomer starts with no attempts
// and sees only the free ten of lesson 9101, the returning user has seeded attempts over those
// ten, the quota user has used 18 of 20 today, the enrolled user and the admin see all 120
// questions, the expired user falls back to the free ten, and the other user never submits and is
// used for cross-user checks.
const QString kNewcomer = QStringLiteral("00000000-0000-4000-a000-000000000021");
const QString kReturning = QStringLiteral("00000000-0000-4000-a000-000000000022");
const QString kQuota = QStringLiteral("00000000-0000-4000-a000-000000000023");
const QString kEnrolled = QStringLiteral("00000000-0000-4000-a000-000000000024");
const QString kExpired = QStringLiteral("00000000-0000-4000-a000-000000000008");
const QString kAdmin = QStringLiteral("00000000-0000-4000-a000-000000000001");
const QString kOther = QStringLiteral("00000000-0000-4000-a000-000000000003");

// Seeded ids: question n of lesson 91LL and its option k (1 is the correct one).
QString qid(int lesson, int n)
{
    // The lesson is written as lesson - 9000 in three digits and n in twelve, so qid(9101, 3)
    // gives "00000000-0000-4000-b101-000000000003"; a lesson outside 9000..9999 would not fit the
    // three-digit group.
    return QStringLiteral("00000000-0000-4000-b%1-%2")
        .arg(lesson - 9000, 3, 10, QLatin1Char('0'))
        .arg(n, 12, 10, QLatin1Char('0'));
}
// Options are numbered n * 10 + k in the last group, so aid(9101, 3, 2) ends in 000000000032; this
// stays unique only while k is below 10.
QString aid(int lesson, int n, int k)
{
    return QStringLiteral("00000000-0000-4000-c%1-%2")
        .arg(lesson - 9000, 3, 10, QLatin1Char('0'))
        .arg(n * 10 + k, 12, 10, QLatin1Char('0'));
}

// Builds one item of a bulk submission; claimedCorrect is sent as is_correct but the service
// recomputes correctness from the chosen option, so a test may claim either value.
QJsonObject attempt(int lesson, int n, int k, bool claimedCorrect, int seconds = 5, const char *type = "standard")
{
    return { { "question_id", qid(lesson, n) }, { "selected_answer_id", aid(lesson, n, k) },
        { "is_correct", claimedCorrect }, { "time_seconds", seconds }, { "attempt_type", type } };
}

// Question numbers (within the lesson) of an answer of get_questions_by_lesson_v4.
QList<int> numbers(const QJsonArray &questions)
{
    // Reads the question number back from the last twelve characters of each id, e.g.
    // "...-000000000007" gives 7, which undoes the padding in qid; an id not of that form yields
    // whatever toInt makes of it, 0 for non-digits.
    QList<int> out;
    for (const auto &q : questions)
        out << q.toObject().value("id").toString().right(12).toInt();
    return out;
}

// Both ends are included, so range(3, 10) is eight numbers; from greater than to gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared, and all of them share one running
// LocalService, so later tests see the rows written by earlier ones; selection and statistics rely
// on running before any submission, and correctnessRecomputed relies on the enrolled user having
// no attempts yet.
class PracticeServiceTest : public QObject {
    Q_OBJECT

    LocalService m_service;

    // Each call makes a fresh client with a token for the given user id and a mail address built
    // from its last two characters, so clients carry no state from one request to the next.
    std::unique_ptr<ServiceClient> as(const QString &userId)
    {
        auto client = std::make_unique<ServiceClient>(m_service);
        client->setToken(m_service.accessToken(userId, userId.right(2) + QStringLiteral("@korvana.local")));
        return client;
    }
    // Runs a query straight on the service database, bypassing row rules, and parses the trimmed
    // output as an integer; a failed query is only logged, and output that is not a number becomes
    // 0.
    int count(const QString &sql)
    {
        QString error;
        const QByteArray out = m_service.sql(sql, &error);
        if (!error.isEmpty())
            qWarning() << error;
        return out.trimmed().toInt();
    }
    HttpReply submit(const QString &userId, const QJsonArray &attempts)
    {
        // All attempts go in one call, so a batch is accepted or refused as a whole, which
        // quotaRefusal and malformedItems check.
        return as(userId)->rpc(QStringLiteral("submit_bulk_practice_attempts"), { { "p_attempts", attempts } });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // Runs once before every other slot; if the service does not start, the error text is
        // reported and no test runs against it.
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    // Selection by source, free allowance and past-paper filters, before any test submits.
    void selection_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QList<int>>("expected");
        // Limit 200 is the highest one accepted (201 is refused in refusals), so every visible
        // question of the lesson comes back in one page.
        const QJsonObject lesson { { "p_lesson_id", 9101 }, { "p_source", "all" }, { "p_limit", 200 } };
        // Returns a copy of o with the keys of more added or replaced, leaving the shared base
        // object unchanged for the next row.
        auto with = [&](QJsonObject o, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        QTest::newRow("newcomer: the free ten only") << kNewcomer << lesson << range(1, 10);
        QTest::newRow("enrolled: all 120") << kEnrolled << lesson << range(1, 120);
        QTest::newRow("admin: all 120") << kAdmin << lesson << range(1, 120);
        QTest::newRow("expired enrollment: the free ten") << kExpired << lesson << range(1, 10);
        // Offset 20 with limit 20 skips questions 1 to 20 of the enrolled order and returns 21 to
        // 40.
        QTest::newRow("enrolled, page 2 of 20")
            << kEnrolled << with(lesson, { { "p_limit", 20 }, { "p_offset", 20 } }) << range(21, 40);
        QTest::newRow("free course: every question")
            << kNewcomer << with(lesson, { { "p_lesson_id", 9103 } }) << range(1, 39);
        // The returning user's seeded mistakes are questions 3, 6 and 9; rowRules counts the same
        // three rows in user_mistake.
        QTest::newRow("returning: mistakes only")
            << kReturning << with(lesson, { { "p_source", "incorrect" } }) << QList<int> { 3, 6, 9 };
        QTest::newRow("newcomer: no mistakes")
            << kNewcomer << with(lesson, { { "p_source", "incorrect" } }) << QList<int> {};
        // With a paper code the lesson id is overridden, and the expected numbers are the
        // twelve-digit tails of the matching question ids.
        QTest::newRow("paper code names the course")
            << kEnrolled
            << with(lesson, { { "p_lesson_id", 5 }, { "p_is_past_question", true }, { "p_paper_code", "NS-2080-P1" } })
            << QList<int> { 5, 6, 7, 8, 10, 11, 12, 13, 14 };
        // The newcomer gets only the part of the same paper's questions that lies in the free
        // allowance: five of the nine.
        QTest::newRow("paper, newcomer: its free questions")
            << kNewcomer
            << with(lesson, { { "p_lesson_id", 5 }, { "p_is_past_question", true }, { "p_paper_code", "NS-2080-P1" } })
            << QList<int> { 5, 6, 7, 8, 10 };
        QTest::newRow("past questions of 2079")
            << kEnrolled << with(lesson, { { "p_is_past_question", true }, { "p_past_exam_year", "2079" } })
            << (QList<int>({ 9 }) + range(15, 20));
        QTest::newRow("past, commission and level")
            << kEnrolled
            << with(lesson,
                   { { "p_is_past_question", true }, { "p_past_commission", "Lok Sewa Aayog" },
                       { "p_past_level", "Non-gazetted" }, { "p_past_org_code", "PSC" },
                       { "p_past_service_sector", "Administration" } })
            << range(5, 20);
        // Passing false turns the past-paper filter off, so the newcomer gets the free ten, as
        // with no filter at all.
        QTest::newRow("past filter off: the whole lesson")
            << kNewcomer << with(lesson, { { "p_is_past_question", false } }) << range(1, 10);
    }
    void selection()
    {
        QFETCH(QString, user);
        QFETCH(QJsonObject, args);
        QFETCH(QList<int>, expected);
        // The caller names itself as p_user_id; naming anyone else is refused with 403 (see
        // refusals).
        args.insert("p_user_id", user);
        const HttpReply r = as(user)->rpc(QStringLiteral("get_questions_by_lesson_v4"), args);
        QCOMPARE(r.status, 200);
        // Comparing the ordered list checks both which questions are visible and their order,
        // which passOrder later changes by answering questions.
        QCOMPARE(numbers(r.array()), expected);
    }

    // The record's shape: options in order with explanations and pictures, null lists where none.
    void questionRecord()
    {
        const HttpReply r = as(kNewcomer)->rpc(QStringLiteral("get_questions_by_lesson_v4"),
            { { "p_lesson_id", 9101 }, { "p_source", "all" }, { "p_limit", 10 } });
        QCOMPARE(r.status, 200);
        const QJsonArray list = r.array();
        // Runs before passOrder submits, so the list is still in plain order and index 0 is
        // question 1 and index 7 is question 8.
        const QJsonObject q1 = list.at(0).toObject();
        // Questions without media or citation carry JSON null, not an empty array or string.
        QVERIFY(q1.value("media").isNull());
        QVERIFY(q1.value("raw_citation").isNull());
        QCOMPARE(q1.value("has_math").toBool(), true);
        QVERIFY(q1.value("question_text").toObject().value("np").toString().contains(QStringLiteral("\\text{लागत}")));
        QCOMPARE(q1.value("is_liked").toBool(), false);
        const QJsonArray answers = q1.value("answers").toArray();
        QCOMPARE(answers.size(), 4);
        // The first option listed is option 1, which the seed marks as correct.
        QCOMPARE(answers.at(0).toObject().value("id").toString(), aid(9101, 1, 1));
        QCOMPARE(answers.at(0).toObject().value("is_correct").toBool(), true);
        const QJsonObject q8 = list.at(7).toObject();
        const QJsonArray media = q8.value("media").toArray();
        QCOMPARE(media.size(), 2);
        QCOMPARE(media.at(0).toObject().value("media_path").toString(), QStringLiteral("questions/right-triangle.png"));
        QCOMPARE(media.at(1).toObject().value("media_type").toString(), QStringLiteral("audio"));
        // Options carry their own media list as well as the question's.
        QCOMPARE(q8.value("answers").toArray().at(0).toObject().value("media").toArray().size(), 1);
        QCOMPARE(q8.value("raw_citation").toString(), QStringLiteral("PSC Nayab Subba 2080, Paper I"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Each row sets its own p_limit, so base covers only the fields every call needs.
        const QJsonObject base { { "p_lesson_id", 9101 }, { "p_source", "all" } };
        auto with = [&](QJsonObject o, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        const QString questions = QStringLiteral("get_questions_by_lesson_v4");
        // 22023 is the SQL state for an invalid parameter value, and 42501 below is the SQL state
        // for insufficient privilege.
        QTest::newRow("limit 0") << questions << with(base, { { "p_limit", 0 } }) << 400 << "22023";
        QTest::newRow("limit 201") << questions << with(base, { { "p_limit", 201 } }) << 400 << "22023";
        QTest::newRow("negative offset") << questions << with(base, { { "p_limit", 5 }, { "p_offset", -1 } }) << 400
                                         << "22023";
        QTest::newRow("unknown source") << questions << with(base, { { "p_limit", 5 }, { "p_source", "x" } }) << 400
                                        << "22023";
        QTest::newRow("someone else's questions")
            << questions << with(base, { { "p_limit", 5 }, { "p_user_id", kReturning } }) << 403 << "42501";
        QTest::newRow("someone else's statistics")
            << QStringLiteral("get_lesson_stats_v3") << QJsonObject { { "p_lesson_id", 9101 }, { "p_user_id", kQuota } }
            << 403 << "42501";
    }
    void refusals()
    {
        QFETCH(QString, procedure);
        QFETCH(QJsonObject, args);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Every row is called as the newcomer, so p_user_id of another user is the only way these
        // rows reach someone else's data.
        const HttpReply r = as(kNewcomer)->rpc(procedure, args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.object().value("code").toString(), code);
        // Without a session nothing is answered at all.
        auto anon = std::make_unique<ServiceClient>(m_service);
        QVERIFY(anon->rpc(procedure, args).status >= 400);
    }

    void statistics_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QList<int>>("expected"); // total, attempted, mistakes, is_free, cycle_progress, min_attempts
        // The newcomer has answered nothing yet: 120 questions in the lesson, 10 of them free.
        QTest::newRow("newcomer") << kNewcomer << QJsonObject { { "p_lesson_id", 9101 } }
                                  << QList<int> { 120, 0, 0, 10, 0, 0 };
        // Attempted 10 with min_attempts 1 and cycle_progress 0 shows a finished pass over all ten
        // free questions; mistakes 3 are questions 3, 6 and 9.
        QTest::newRow("returning: pass 1 done over the free ten")
            << kReturning << QJsonObject { { "p_lesson_id", 9101 }, { "p_course_id", 5 } }
            << QList<int> { 120, 10, 3, 10, 0, 1 };
        QTest::newRow("returning, past of 2079")
            << kReturning
            << QJsonObject { { "p_lesson_id", 9101 }, { "p_is_past_question", true }, { "p_past_exam_year", "2079" } }
            << QList<int> { 7, 1, 1, 1, 0, 1 };
        // The 18 attempts here are the same 18 that get_daily_question_quota reports as used today
        // in quotaPerUser.
        QTest::newRow("quota student, free course")
            << kQuota << QJsonObject { { "p_lesson_id", 9103 } } << QList<int> { 39, 18, 0, 39, 18, 0 };
        // Lesson 9102 has 40 questions before resendAndDeleted soft-deletes question 40, after
        // which the total is 39.
        QTest::newRow("enrolled") << kEnrolled << QJsonObject { { "p_lesson_id", 9102 } }
                                  << QList<int> { 40, 0, 0, 0, 0, 0 };
        // Course 3 is not the course of lesson 9102, so every count drops to 0 instead of failing.
        QTest::newRow("another course's id filters all out")
            << kEnrolled << QJsonObject { { "p_lesson_id", 9102 }, { "p_course_id", 3 } }
            << QList<int> { 0, 0, 0, 0, 0, 0 };
    }
    void statistics()
    {
        QFETCH(QString, user);
        QFETCH(QJsonObject, args);
        QFETCH(QList<int>, expected);
        const HttpReply r = as(user)->rpc(QStringLiteral("get_lesson_stats_v3"), args);
        QCOMPARE(r.status, 200);
        const QJsonObject s = r.object();
        QList<int> got;
        for (const char *k : { "total", "attempted", "mistakes", "is_free", "cycle_progress", "min_attempts" })
            got << s.value(QLatin1String(k)).toInt(-1);
        QCOMPARE(got, expected);
    }

    // Quotas are the signed-in user's, whatever device identifier comes along.
    void quotaPerUser()
    {
        // The same device identifier is sent for every user, so any difference in the answers can
        // come only from the signed-in user.
        const QJsonObject device { { "p_device_identifier", "gowyysf-klpplqb-ji" } };
        const QJsonObject quota = as(kQuota)->rpc(QStringLiteral("get_daily_question_quota"), device).object();
        QCOMPARE(quota.value("is_unlimited").toBool(), false);
        // 20 a day, 18 used by the seeded attempts, leaves 2.
        QCOMPARE(quota.value("daily_limit").toInt(), 20);
        QCOMPARE(quota.value("used_today").toInt(), 18);
        QCOMPARE(quota.value("remaining").toInt(), 2);
        const QJsonObject fresh = as(kNewcomer)->rpc(QStringLiteral("get_daily_question_quota"), device).object();
        QCOMPARE(fresh.value("used_today").toInt(), 0);
        QCOMPARE(fresh.value("remaining").toInt(), 20);
        QCOMPARE(as(kEnrolled)->rpc(QStringLiteral("get_daily_question_quota"), device).object().value("is_unlimited"),
            QJsonValue(true));
        // The admin call sends no device identifier at all and is still answered.
        QCOMPARE(as(kAdmin)->rpc(QStringLiteral("get_daily_question_quota"), {}).object().value("is_unlimited"),
            QJsonValue(true));
        // The next midnight in Kathmandu (UTC+05:45).
        const QDateTime resetAt = QDateTime::fromString(quota.value("reset_at").toString(), Qt::ISODate);
        // UTC+05:45 is 5 * 3600 + 45 * 60 = 20700 seconds; at that offset the reset time must fall
        // on 00:00.
        const QDateTime local = resetAt.toOffsetFromUtc(5 * 3600 + 45 * 60);
        QCOMPARE(local.time(), QTime(0, 0));
        // The reset lies in the future and at most one day ahead, so it is the next midnight and
        // not a later one.
        const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(resetAt);
        QVERIFY2(ahead > 0 && ahead <= 24 * 3600, qPrintable(QString::number(ahead)));
    }

    // Over the limit the whole batch is refused and nothing is stored; questions already counted
    // today do not count again.
    void quotaRefusal()
    {
        // Taken from the database directly, so the count holds whatever earlier tests stored for
        // this user.
        const int before
            = count(QStringLiteral("select count(*) from practice_attempt where user_id = '%1'").arg(kQuota));
        HttpReply r
            = submit(kQuota, { attempt(9103, 19, 1, true), attempt(9103, 20, 1, true), attempt(9103, 21, 1, true) });
        QCOMPARE(r.status, 400);
        QVERIFY2(r.object().value("message").toString().contains(QStringLiteral("DAILY_QUOTA_EXCEEDED")), r.body);
        QCOMPARE(
            count(QStringLiteral("select count(*) from practice_attempt where user_id = '%1'").arg(kQuota)), before);
        // The refused batch left no trace in the mistake pool either.
        QCOMPARE(count(QStringLiteral("select count(*) from user_mistake where user_id = '%1'").arg(kQuota)), 0);
        // Two new questions and one of today's: exactly at the limit.
        r = submit(kQuota, { attempt(9103, 19, 2, false), attempt(9103, 20, 1, true), attempt(9103, 1, 1, true) });
        // Questions 19 and 20 bring the count to 20; question 1 is among those already counted
        // today, so it adds nothing, and all three attempts are stored.
        QCOMPARE(r.status, 200);
        QCOMPARE(count(QStringLiteral("select count(*) from practice_attempt where user_id = '%1'").arg(kQuota)),
            before + 3);
        const QJsonObject quota = as(kQuota)->rpc(QStringLiteral("get_daily_question_quota"), {}).object();
        QCOMPARE(quota.value("used_today").toInt(), 20);
        QCOMPARE(quota.value("remaining").toInt(), 0);
        // Another user's quota is untouched.
        QCOMPARE(
            as(kNewcomer)->rpc(QStringLiteral("get_daily_question_quota"), {}).object().value("used_today").toInt(), 0);
        // A question already answered today still goes in.
        QCOMPARE(submit(kQuota, { attempt(9103, 2, 1, true) }).status, 200);
        // Question 22 is new and would make 21, so it is refused while question 2 above went in.
        QCOMPARE(submit(kQuota, { attempt(9103, 22, 1, true) }).status, 400);
    }

    // The claimed correctness is not trusted.
    void correctnessRecomputed()
    {
        // Option 1 is the correct one, so the first attempt is stored as correct although claimed
        // wrong, and option 3 of question 2 is stored as wrong although claimed right.
        const HttpReply r = submit(kEnrolled, { attempt(9102, 1, 1, false), attempt(9102, 2, 3, true) });
        QCOMPARE(r.status, 200);
        // Ordered by id, the result is true,false; this holds only while these are the enrolled
        // user's first attempts, since the query covers all of them.
        QCOMPARE(QString::fromUtf8(m_service
                                       .sql(QStringLiteral("select string_agg(is_correct::text, ',' order by id) from "
                                                           "practice_attempt where user_id = '%1'")
                                                .arg(kEnrolled))
                                       .trimmed()),
            QStringLiteral("true,false"));
    }

    void malformedItems_data()
    {
        QTest::addColumn<QJsonValue>("bad");
        // Each case starts from a valid attempt and breaks one field, so a refusal can only come
        // from that field.
        QJsonObject noType = attempt(9102, 3, 1, true);
        noType.remove("attempt_type");
        QJsonObject badType = attempt(9102, 3, 1, true);
        badType.insert("attempt_type", "guess");
        QJsonObject negative = attempt(9102, 3, 1, true, -4);
        QJsonObject fraction = attempt(9102, 3, 1, true);
        fraction.insert("time_seconds", 2.5);
        QJsonObject notUuid = attempt(9102, 3, 1, true);
        // Every question id is a UUID built by qid, so "42" cannot match one.
        notUuid.insert("question_id", "42");
        QJsonObject textCorrect = attempt(9102, 3, 1, true);
        textCorrect.insert("is_correct", "true");
        QTest::newRow("no attempt type") << QJsonValue(noType);
        QTest::newRow("unknown attempt type") << QJsonValue(badType);
        QTest::newRow("negative time") << QJsonValue(negative);
        QTest::newRow("fractional time") << QJsonValue(fraction);
        QTest::newRow("question id not a uuid") << QJsonValue(notUuid);
        QTest::newRow("correctness as text") << QJsonValue(textCorrect);
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("attempt"));
    }
    void malformedItems()
    {
        QFETCH(QJsonValue, bad);
        // Counts the whole table, so the check covers any row the batch might have stored for any
        // user.
        const int before = count(QStringLiteral("select count(*) from practice_attempt"));
        // The two valid items come first and the bad one is at index 2, so the message must name
        // the bad item's position, and the valid ones must not be stored either.
        const HttpReply r = submit(kEnrolled, { attempt(9102, 4, 1, true), attempt(9102, 5, 1, true), bad });
        QCOMPARE(r.status, 400);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("22023"));
        QVERIFY2(r.object().value("message").toString().contains(QStringLiteral("index 2")), r.body);
        QCOMPARE(count(QStringLiteral("select count(*) from practice_attempt")), before);
    }

    // A resend of an accepted batch (the answer was lost) is recorded once; the same picks in a
    // different batch are new attempts. Attempts on deleted questions are skipped.
    void resendAndDeleted()
    {
        const QJsonArray batch { attempt(9102, 6, 1, true), attempt(9102, 7, 2, false) };
        const QString mine
            = QStringLiteral("select count(*) from practice_attempt where user_id = '%1'").arg(kEnrolled);
        const int before = count(mine);
        // Sending the identical batch a second time adds nothing: the count grows by 2, not 4.
        QCOMPARE(submit(kEnrolled, batch).status, 200);
        QCOMPARE(submit(kEnrolled, batch).status, 200);
        QCOMPARE(count(mine), before + 2);
        // The same pick of question 6 in a different batch is a new attempt, so the count grows to
        // before + 3.
        QCOMPARE(submit(kEnrolled, { attempt(9102, 6, 1, true) }).status, 200);
        QCOMPARE(count(mine), before + 3);

        // Soft-deletes question 40 by setting deleted_at straight in the database; the query
        // output is not checked.
        m_service.sql(QStringLiteral("update question set deleted_at = now() where id = '%1'").arg(qid(9102, 40)));
        // The batch is still accepted; only question 8 is stored, so the count grows by one.
        QCOMPARE(submit(kEnrolled, { attempt(9102, 40, 1, true), attempt(9102, 8, 1, true) }).status, 200);
        QCOMPARE(count(mine), before + 4);
        QCOMPARE(
            count(QStringLiteral("select count(*) from practice_attempt where question_id = '%1'").arg(qid(9102, 40))),
            0);
        // Gone from the lesson as well.
        QCOMPARE(as(kEnrolled)
                     ->rpc(QStringLiteral("get_lesson_stats_v3"), { { "p_lesson_id", 9102 } })
                     .object()
                     .value("total"),
            QJsonValue(39));
    }

    // A wrong answer puts the question in the pool; the third correct answer since masters it for good.
    void mistakePool()
    {
        // Gives correct_since_entry and whether mastered_at is set as "n:bool" for this one
        // question, or an empty string when it has no row in user_mistake.
        const QString pool = QStringLiteral(
            "select coalesce(string_agg(correct_since_entry || ':' || (mastered_at is not null), ','), '') "
            "from user_mistake where user_id = '%1' and question_id = '%2'")
                                 .arg(kEnrolled, qid(9102, 11));
        auto state = [&] { return QString::fromUtf8(m_service.sql(pool).trimmed()); };
        auto stats = [&] {
            return as(kEnrolled)->rpc(QStringLiteral("get_lesson_stats_v3"), { { "p_lesson_id", 9102 } }).object();
        };
        // Taken as a baseline because earlier tests already stored attempts for lesson 9102.
        const int mistakesBefore = stats().value("mistakes").toInt();
        QCOMPARE(submit(kEnrolled, { attempt(9102, 11, 2, false) }).status, 200);
        // A first wrong answer adds the question to the pool with no correct answers since entry
        // and not mastered.
        QCOMPARE(state(), QStringLiteral("0:false"));
        QCOMPARE(stats().value("mistakes").toInt(), mistakesBefore + 1);
        // The pool drives the incorrect source, so question 11 now appears in that selection.
        QVERIFY(numbers(as(kEnrolled)
                            ->rpc(QStringLiteral("get_questions_by_lesson_v4"),
                                { { "p_lesson_id", 9102 }, { "p_source", "incorrect" }, { "p_limit", 50 } })
                            .array())
                    .contains(11));
        // Two correct, a wrong one (the count starts again), then three correct.
        QCOMPARE(submit(kEnrolled, { attempt(9102, 11, 1, true, 3), attempt(9102, 11, 1, true, 4) }).status, 200);
        // Both correct answers of one batch count, giving 2.
        QCOMPARE(state(), QStringLiteral("2:false"));
        QCOMPARE(submit(kEnrolled, { attempt(9102, 11, 3, false, 5) }).status, 200);
        // A wrong answer before the third correct one sets the count back to 0.
        QCOMPARE(state(), QStringLiteral("0:false"));
        QCOMPARE(submit(kEnrolled,
                     { attempt(9102, 11, 1, true, 6), attempt(9102, 11, 1, true, 7), attempt(9102, 11, 1, true, 8) })
                     .status,
            200);
        // The third correct answer in a row sets mastered_at, and the question no longer counts
        // among the lesson's mistakes.
        QCOMPARE(state(), QStringLiteral("3:true"));
        QCOMPARE(stats().value("mistakes").toInt(), mistakesBefore);
        // Mastered for good: a later slip does not bring it back.
        QCOMPARE(submit(kEnrolled, { attempt(9102, 11, 2, false, 9) }).status, 200);
        // After mastery a wrong answer changes neither the count nor mastered_at.
        QCOMPARE(state(), QStringLiteral("3:true"));
    }

    // The pass: answered questions go behind the ones not yet answered in this pass, and the
    // statistics count them; pages do not depend on when they are read.
    void passOrder()
    {
        // The newcomer's first submissions: question 1 correct and question 2 with a wrong option.
        QCOMPARE(submit(kNewcomer, { attempt(9101, 1, 1, true), attempt(9101, 2, 2, false) }).status, 200);
        const QJsonObject args { { "p_lesson_id", 9101 }, { "p_source", "all" }, { "p_limit", 200 } };
        // Questions answered in the current pass move behind the unanswered ones, so the free ten
        // now come as 3 to 10, then 1 and 2.
        QCOMPARE(numbers(as(kNewcomer)->rpc(QStringLiteral("get_questions_by_lesson_v4"), args).array()),
            range(3, 10) + QList<int>({ 1, 2 }));
        const QJsonObject s
            = as(kNewcomer)->rpc(QStringLiteral("get_lesson_stats_v3"), { { "p_lesson_id", 9101 } }).object();
        QCOMPARE(s.value("cycle_progress").toInt(), 2);
        QCOMPARE(s.value("attempted").toInt(), 2);
        QCOMPARE(s.value("mistakes").toInt(), 1);
        // min_attempts stays 0 while eight of the free ten have not been answered in this pass.
        QCOMPARE(s.value("min_attempts").toInt(), 0);
        // A paid question is not the newcomer's to submit: skipped, not stored.
        QCOMPARE(submit(kNewcomer, { attempt(9101, 50, 1, true) }).status, 200);
        QCOMPARE(
            count(QStringLiteral("select count(*) from practice_attempt where user_id = '%1' and question_id = '%2'")
                      .arg(kNewcomer, qid(9101, 50))),
            0);
    }

    // Likes, reports and ratings: each user's own rows only.
    void feedbackRows()
    {
        auto a = as(kNewcomer);
        auto b = as(kOther);
        // Plain inserts send only the content type; the upsert headers ask the REST layer to merge
        // a row that clashes on the conflict columns instead of failing.
        const QList<QPair<QByteArray, QByteArray>> json { { "Content-Type", "application/json" } };
        const QList<QPair<QByteArray, QByteArray>> upsert { { "Content-Type", "application/json" },
            { "Prefer", "resolution=merge-duplicates" } };
        auto body = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };

        // Likes: own row, duplicates ignored, someone else's refused, paid questions out of reach.
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_likes"),
                      body({ { "question_id", qid(9101, 3) }, { "user_id", kNewcomer } }), json)
                     .status,
            201);
        // A repeated like asking to ignore duplicates still returns 201, and the count below shows
        // that one row remains.
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_likes?on_conflict=question_id,user_id"),
                      body({ { "question_id", qid(9101, 3) }, { "user_id", kNewcomer } }),
                      { { "Content-Type", "application/json" }, { "Prefer", "resolution=ignore-duplicates" } })
                     .status,
            201);
        // User b tries to write a row in the newcomer's name and is refused.
        QCOMPARE(b->post(QStringLiteral("/rest/v1/question_likes"),
                      body({ { "question_id", qid(9101, 4) }, { "user_id", kNewcomer } }), json)
                     .status,
            403);
        // Question 60 is beyond the newcomer's free ten, so liking it is refused like reading it.
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_likes"),
                      body({ { "question_id", qid(9101, 60) }, { "user_id", kNewcomer } }), json)
                     .status,
            403);
        QCOMPARE(a->get(QStringLiteral("/rest/v1/question_likes?select=question_id")).array().size(), 1);
        QCOMPARE(b->get(QStringLiteral("/rest/v1/question_likes?select=question_id")).array().size(), 0);
        const QJsonArray liked = a->rpc(QStringLiteral("get_questions_by_lesson_v4"),
                                      { { "p_lesson_id", 9101 }, { "p_source", "all" }, { "p_limit", 200 } })
                                     .array();
        // is_liked in the question list must be true for question 3 alone.
        for (const auto &q : liked)
            QCOMPARE(q.toObject().value("is_liked").toBool(), q.toObject().value("id").toString() == qid(9101, 3));
        // The delete by b matches no row it can see, so it returns 204 without deleting anything;
        // the direct count shows the newcomer's like is still there.
        QCOMPARE(
            b->send("DELETE", QStringLiteral("/rest/v1/question_likes?question_id=eq.%1").arg(qid(9101, 3))).status,
            204);
        QCOMPARE(count(QStringLiteral("select count(*) from question_likes")), 1);

        // Reports: pending only, details up to 2,000 characters after the reason label.
        const QString details(2000, QLatin1Char('x'));
        QJsonObject report { { "question_id", qid(9101, 3) }, { "report_reason", "OTHER" },
            { "user_comment", QStringLiteral("[Reason: Typo or Grammar] ") + details },
            { "user_selected_answer_id", aid(9101, 3, 2) },
            { "question_snapshot", QJsonObject { { "id", qid(9101, 3) } } }, { "user_id", kNewcomer },
            { "status", "PENDING" } };
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_report"), body(report), json).status, 201);
        report.insert("user_comment", QStringLiteral("[Reason: Typo or Grammar] ") + details + QLatin1Char('y'));
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_report"), body(report), json).status, 400);
        report.insert("user_comment", QStringLiteral("[Reason: Others]"));
        // A client may only file reports as PENDING; any other status is refused.
        report.insert("status", "RESOLVED_NO_ACTION");
        QCOMPARE(a->post(QStringLiteral("/rest/v1/question_report"), body(report), json).status, 403);
        report.insert("status", "PENDING");
        // With the status back to PENDING the report is valid, but b is still refused because it
        // names the newcomer as user_id.
        QCOMPARE(b->post(QStringLiteral("/rest/v1/question_report"), body(report), json).status, 403);
        QCOMPARE(b->get(QStringLiteral("/rest/v1/question_report?select=id")).array().size(), 0);
        // Reports on subjective questions take the id as text and follow the same rules.
        QCOMPARE(a->post(QStringLiteral("/rest/v1/subjective_question_report"),
                      body({ { "subjective_question_id", "17" }, { "report_reason", "QUESTION_ERROR" },
                          { "user_comment", "[Reason: Question Error]" }, { "user_id", kNewcomer },
                          { "status", "PENDING" } }),
                      json)
                     .status,
            201);

        // One rating per user: a second plain insert fails, the insert-or-update replaces it.
        const QJsonObject rating { { "user_id", kNewcomer }, { "rating", 2 }, { "feedback", "slow" },
            { "platform", "web" } };
        QCOMPARE(a->post(QStringLiteral("/rest/v1/app_feedbacks"), body(rating), json).status, 201);
        // A second plain insert for the same user clashes with the existing rating and returns
        // 409.
        QCOMPARE(a->post(QStringLiteral("/rest/v1/app_feedbacks"), body(rating), json).status, 409);
        QJsonObject better = rating;
        better.insert("rating", 5);
        better.insert("feedback", QJsonValue::Null);
        // With on_conflict=user_id and merge-duplicates the existing row is replaced, and the null
        // feedback overwrites "slow".
        QCOMPARE(
            a->post(QStringLiteral("/rest/v1/app_feedbacks?on_conflict=user_id"), body(better), upsert).status, 201);
        QCOMPARE(QString::fromUtf8(
                     m_service
                         .sql(QStringLiteral("select rating || ':' || coalesce(feedback, 'null') from app_feedbacks "
                                             "where user_id = '%1'")
                                  .arg(kNewcomer))
                         .trimmed()),
            QStringLiteral("5:null"));
        // 2001 characters is one over the longest feedback accepted, so the upsert is refused.
        better.insert("feedback", QString(2001, QLatin1Char('z')));
        QCOMPARE(
            a->post(QStringLiteral("/rest/v1/app_feedbacks?on_conflict=user_id"), body(better), upsert).status, 400);
        QCOMPARE(b->get(QStringLiteral("/rest/v1/app_feedbacks?select=id")).array().size(), 0);
        // Like the reports, a rating in someone else's name is refused.
        QCOMPARE(b->post(QStringLiteral("/rest/v1/app_feedbacks"), body(rating), json).status, 403);
    }

    // Another user's practice rows are out of reach; questions of paid lessons show only their free part.
    void rowRules()
    {
        auto b = as(kOther);
        // User b has never submitted, so in each of the four tables the rows it can read must all
        // be its own, and there are none.
        for (const char *table : { "practice_attempt", "user_question_progress", "user_mistake", "practice_batch" })
            QCOMPARE(b->get(QStringLiteral("/rest/v1/%1?select=user_id").arg(QLatin1String(table))).array().size(), 0);
        auto r = as(kReturning);
        // The returning user's seeded rows: ten attempts over the free ten and three mistakes.
        QCOMPARE(r->get(QStringLiteral("/rest/v1/practice_attempt?select=user_id")).array().size(), 10);
        QCOMPARE(r->get(QStringLiteral("/rest/v1/user_mistake?select=question_id")).array().size(), 3);
        // Without enrollment only the free ten of lesson 9101 are visible, against all 120 for the
        // enrolled user.
        QCOMPARE(b->get(QStringLiteral("/rest/v1/question?select=id&lesson_id=eq.9101")).array().size(), 10);
        QCOMPARE(
            as(kEnrolled)->get(QStringLiteral("/rest/v1/question?select=id&lesson_id=eq.9101")).array().size(), 120);
        // The options of paid question 50 are hidden from b along with the question itself.
        QCOMPARE(
            b->get(QStringLiteral("/rest/v1/answer?select=id&question_id=eq.%1").arg(qid(9101, 50))).array().size(), 0);
        // No client writes attempts directly.
        QCOMPARE(b->post(QStringLiteral("/rest/v1/practice_attempt"),
                      QJsonDocument(attempt(9101, 1, 1, true)).toJson(QJsonDocument::Compact),
                      { { "Content-Type", "application/json" } })
                     .status,
            403);
    }
};

// Runs the test with a console-only application object, as the tests need no windows.
QTEST_GUILESS_MAIN(PracticeServiceTest)
#include "tst_practice_service.moc"
