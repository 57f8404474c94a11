// Practice logic without QML: normalisation, paging and request bodies, the set-up rules, the session
// engine in both modes, the submission routine and the outbox, write-behind, the quota texts, report
// comments and the rating boundary. Time is a manual clock; the store is a real file per test.
#include "AttemptStore.h"
#include "AttemptSync.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "FeedbackOperations.h"
#include "LocalStore.h"
#include "McqSession.h"
#include "PracticeSessionStorage.h"
#include "QueryClient.h"
#include "QuestionQueries.h"
#include "QuestionRecords.h"
#include "QuizPreferences.h"
#include "QuizSetup.h"
#include "QuotaDisplay.h"
#include "SignalAwait.h"
#include "Toasts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::practice;

namespace {

// Builds one answer option whose answer_text equals its id, so tests can pick and compare options
// by id alone. The option carries no media.
QJsonObject option(const QString &id, bool correct, const QJsonValue &explanation = QJsonValue::Null)
{
    return { { "id", id }, { "answer_text", id }, { "is_correct", correct }, { "explanation", explanation },
        { "media", QJsonValue::Null } };
}

// A question with options <id>a (correct), <id>b, <id>c.
QJsonObject question(const QString &id, const QJsonValue &explanation = QStringLiteral("because"), int options = 3)
{
    // Options are lettered from 'a' upward after the question id, and only the first one (index 0)
    // is correct. Passing options = 0 yields a null answers value rather than an empty array.
    QJsonArray answers;
    for (int i = 0; i < options; ++i)
        answers.append(option(id + QChar(u'a' + i), i == 0, QStringLiteral("why %1").arg(i)));
    return { { "id", id }, { "question_text", "stem " + id }, { "explanation", explanation }, { "has_math", false },
        { "has_markdown", false }, { "raw_citation", QJsonValue::Null }, { "media", QJsonValue::Null },
        { "answers", options ? QJsonValue(answers) : QJsonValue(QJsonValue::Null) } };
}

// Produces questions q1 to qn, each with the default explanation and three options where the 'a'
// option is correct. For example, q2a is the right pick for q2.
QJsonArray questions(int n)
{
    QJsonArray out;
    for (int i = 1; i <= n; ++i)
        out.append(question(QStringLiteral("q%1").arg(i)));
    return out;
}

// Lets a fake sender suspend until the test calls open(). The test can then act while a submission
// is still in flight.
struct Gate : QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// What a fake sender saw and how it answers.
struct FakeServer {
    // Each sender call's attempts array is recorded before any hold or failure. Failed and held
    // calls are therefore counted too.
    QList<QJsonArray> calls;
    QString fail; // error message to throw, empty: accept
    Gate *hold = nullptr; // set: wait for the gate before answering
};

} // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class PracticeLogicTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalStore> m_local;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QueryClient> m_query;
    std::unique_ptr<AttemptStore> m_store;
    std::unique_ptr<PracticeSessionStorage> m_sessions;
    std::unique_ptr<AttemptSync> m_sync;
    std::unique_ptr<QuizPreferences> m_prefs;
    FakeServer m_server;
    // The user function reads this field on every call. Changing it mid-test changes the owner of
    // later attempts and which attempts get sent.
    QString m_user = QStringLiteral("user-a");

    // Builds a session on the shared store, session storage, sync and preferences, then opens it.
    // An empty list skips setRawQuestions, so the questions are not set before open().
    std::unique_ptr<McqSession> session(
        const QJsonArray &list, const QString &id = QStringLiteral("9101"), bool resume = false)
    {
        auto s = std::make_unique<McqSession>(m_store.get(), m_sessions.get(), m_sync.get(), m_prefs.get());
        s->setRandom([](int bound) { return bound - 1; }); // keeps the order: tests name options by place
        s->setLessonId(id);
        s->setResume(resume);
        if (!list.isEmpty())
            s->setRawQuestions(list);
        s->open();
        return s;
    }
    // Imitates an app restart. A new AttemptStore is built over the same LocalStore file and asked
    // to restore what was written.
    void restartStore()
    {
        m_store = std::make_unique<AttemptStore>(m_local.get());
        m_store->restore();
    }
    // Reads the raw persisted document under a key, bypassing the in-memory store. Tests use it to
    // check what actually reached disk.
    QJsonObject storedDocument(const QString &key) const { return m_local->getItem(key).toObject(); }

private Q_SLOTS:
    // Every test gets a fresh temporary directory and store file. The clock, local store and query
    // client are installed as global instances before the objects that are built on them.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
        m_local = std::make_unique<LocalStore>(m_dir->filePath("store.sqlite"));
        LocalStore::setInstance(m_local.get());
        m_query = std::make_unique<QueryClient>();
        QueryClient::setInstance(m_query.get());
        m_store = std::make_unique<AttemptStore>(m_local.get());
        m_sessions = std::make_unique<PracticeSessionStorage>(m_local.get());
        m_sync = std::make_unique<AttemptSync>(m_store.get(), m_sessions.get(), m_local.get());
        m_prefs = std::make_unique<QuizPreferences>(m_local.get());
        // Clears calls, the failure text and the gate left over from an earlier test.
        m_server = {};
        m_user = QStringLiteral("user-a");
        m_sync->setUserFn([this] { return m_user; });
        // The fake sender records the batch first. It then waits on the gate if one is set, and
        // throws a BackendError when a failure text is set.
        m_sync->setSender([this](QJsonArray attempts) -> QCoro::Task<void> {
            m_server.calls.append(attempts);
            if (m_server.hold)
                co_await signalOf(m_server.hold, &Gate::opened);
            if (!m_server.fail.isEmpty())
                throw BackendError(m_server.fail);
        });
        // The quota reset time is always three hours after the manual clock's current time. The
        // outbox quota test depends on this value.
        m_sync->setResetAtFn([this]() -> QCoro::Task<QDateTime> { co_return m_clock->now().addSecs(3 * 3600); });
        // Resets the message box and the error reporter so that later checks of title, text,
        // breadcrumbs and reports see only this test's activity.
        messageBoxes().close();
        sentry::resetForTests();
    }
    // Tears down in dependency order: sync first, then the session storage and store it was built
    // on. Global instances are cleared before their objects are destroyed, so no instance pointer
    // is left dangling.
    void cleanup()
    {
        m_sync.reset();
        m_sessions.reset();
        m_store.reset();
        m_prefs.reset();
        QueryClient::setInstance(nullptr);
        m_query.reset();
        LocalStore::setInstance(nullptr);
        m_local.reset();
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // Normalising: media addresses, null lists, citations; nothing reordered.
    void normalisation_data()
    {
        QTest::addColumn<QJsonObject>("in");
        QTest::addColumn<bool>("setsAsList");
        QTest::addColumn<QJsonObject>("expected");
        const auto url = [](const QString &p) { return "https://cdn/" + p; };
        Q_UNUSED(url);
        // A bare question gains null media, answers and raw_citation keys. Nothing else is added.
        QTest::newRow("bare question") << QJsonObject { { "id", "1" } } << false
                                       << QJsonObject { { "id", "1" }, { "media", QJsonValue::Null },
                                              { "answers", QJsonValue::Null }, { "raw_citation", QJsonValue::Null } };
        // With setsAsList true, missing media becomes an empty array on the question and on each
        // answer, instead of null.
        QTest::newRow("practice set: empty media list")
            << QJsonObject { { "id", "1" }, { "answers", QJsonArray { QJsonObject { { "id", "a" } } } } } << true
            << QJsonObject { { "id", "1" }, { "media", QJsonArray() },
                   { "answers", QJsonArray { QJsonObject { { "id", "a" }, { "media", QJsonArray() } } } },
                   { "raw_citation", QJsonValue::Null } };
        // Each media entry gains media_url, made from the base address plus media_path, or an
        // empty string when there is no path. Answers keep their b-then-a order, and an answer
        // without media gets null media.
        QTest::newRow("media with and without path, options in order")
            << QJsonObject { { "id", "2" }, { "raw_citation", "PSC 2080" },
                   { "media",
                       QJsonArray { QJsonObject { { "id", 7 }, { "media_type", "image" }, { "media_path", "q/x.png" } },
                           QJsonObject { { "id", 8 }, { "media_type", "image" } } } },
                   { "answers",
                       QJsonArray { QJsonObject { { "id", "b" } },
                           QJsonObject { { "id", "a" },
                               { "media", QJsonArray { QJsonObject { { "media_path", "o.png" } } } } } } } }
            << false
            << QJsonObject { { "id", "2" }, { "raw_citation", "PSC 2080" },
                   { "media",
                       QJsonArray { QJsonObject { { "id", 7 }, { "media_type", "image" }, { "media_path", "q/x.png" },
                                        { "media_url", "https://cdn/q/x.png" } },
                           QJsonObject { { "id", 8 }, { "media_type", "image" }, { "media_url", "" } } } },
                   { "answers",
                       QJsonArray { QJsonObject { { "id", "b" }, { "media", QJsonValue::Null } },
                           QJsonObject { { "id", "a" },
                               { "media",
                                   QJsonArray { QJsonObject {
                                       { "media_path", "o.png" }, { "media_url", "https://cdn/o.png" } } } } } } } };
    }
    void normalisation()
    {
        QFETCH(QJsonObject, in);
        QFETCH(bool, setsAsList);
        QFETCH(QJsonObject, expected);
        const auto url = [](const QString &p) { return "https://cdn/" + p; };
        // The normalised object must equal the expected one exactly. Question::fromJson must then
        // read the same id back, as text for a numeric id.
        QCOMPARE(normalizeQuestion(in, url, setsAsList), expected);
        // A question record reads what it needs from the normalised form.
        const Question q = Question::fromJson(normalizeQuestion(in, url, setsAsList));
        QCOMPARE(q.id, in.value("id").isDouble() ? QString::number(in.value("id").toInt()) : in.value("id").toString());
    }

    // Paging and the request bodies.
    void pagingAndArguments()
    {
        // Simulates paging with integers as items. Each page holds offset up to min(total,
        // offset+size)-1, and nextQuestionsOffset decides the next offset. An undefined or null
        // result ends the loop and returns the offsets visited.
        auto pages = [](int total, int size) {
            QList<int> offsets { 0 };
            QJsonArray all;
            for (;;) {
                const int offset = offsets.last();
                QJsonArray page;
                for (int i = offset; i < std::min(total, offset + size); ++i)
                    page.append(i);
                all.append(page);
                const QJsonValue next = nextQuestionsOffset(page, all, size);
                if (next.isUndefined() || next.isNull())
                    return offsets;
                offsets << next.toInt();
            }
        };
        // With 40 items and size 20, two full pages are followed by a third request at 40 that
        // comes back empty and stops paging. With 39 items, the second page holds 19, fewer than
        // 20, so paging ends after offset 20.
        QCOMPARE(pages(40, 20), (QList<int> { 0, 20, 40 }));
        QCOMPARE(pages(39, 20), (QList<int> { 0, 20 }));

        // The string "false" for isPastQuestion must become JSON false, and the lesson id "9101"
        // must become the number 9101. The past exam year and org code keys are left out when
        // unset.
        QuestionVariables v;
        v.lessonId = "9101";
        v.source = "incorrect";
        v.limit = 7;
        v.past.isPastQuestion = QStringLiteral("false");
        v.paperCode = "NS-2080-P1";
        QJsonObject args = questionsRpcArgs(v, "u", 0);
        QCOMPARE(args.value("p_is_past_question"), QJsonValue(false));
        QCOMPARE(args.value("p_lesson_id"), QJsonValue(9101));
        QCOMPARE(args.value("p_paper_code"), QJsonValue("NS-2080-P1"));
        QVERIFY(!args.contains("p_past_exam_year") && !args.contains("p_past_org_code"));
        v.past.isPastQuestion = true;
        v.past.pastExamYear = "2079";
        QCOMPARE(questionsRpcArgs(v, "u", 20).value("p_is_past_question"), QJsonValue(true));
        QCOMPARE(questionsRpcArgs(v, "u", 20).value("p_offset"), QJsonValue(20));
        // Lesson stats arguments leave out the paper code and course id even when the query
        // variables carry them. They still pass the past exam year through.
        LessonStatsVariables s { "9101", "", v.past };
        QJsonObject stats = lessonStatsRpcArgs(s, "u");
        QVERIFY(!stats.contains("p_paper_code") && !stats.contains("p_course_id"));
        QCOMPARE(stats.value("p_past_exam_year"), QJsonValue("2079"));
        // An undefined isPastQuestion is sent as false.
        v.past.isPastQuestion = QJsonValue();
        QCOMPARE(questionsRpcArgs(v, "u", 0).value("p_is_past_question"), QJsonValue(false));
        // Keys differ wherever requests differ.
        QVERIFY(questionsQuery(v).key != infiniteQuestionsQuery(v).key);
        QCOMPARE(dailyQuotaQuery().key, QJsonArray { "daily-question-quota" });
    }

    // The set-up cases.
    void setup_data()
    {
        // In the chosen column, 0 keeps the hydrated count and -1 forces the count to 0 before
        // validation.
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<QJsonObject>("stats");
        QTest::addColumn<QJsonObject>("quota"); // empty: none loaded
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("chosen"); // 0: the hydrated count
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("maxAllowed");
        QTest::addColumn<int>("hydrated");
        QTest::addColumn<int>("validated");
        QTest::addColumn<bool>("exhausted");
        QTest::addColumn<bool>("access");
        QTest::addColumn<QString>("routeSource");
        // The lesson has 120 questions in total, 10 free and no mistakes. Each row varies
        // enrolment, the quota and the source around it.
        const QJsonObject lesson { { "total", 120 }, { "is_free", 10 }, { "mistakes", 0 } };
        const QJsonObject unlimited { { "is_unlimited", true }, { "remaining", 0 } };
        auto limited = [](int remaining) {
            return QJsonObject { { "is_unlimited", false }, { "daily_limit", 20 }, { "remaining", remaining } };
        };
        // A newcomer can use only the 10 free questions, so available, the maximum, the hydrated
        // count and the validated count are all 10.
        QTest::newRow("newcomer: free 10 of 120")
            << false << lesson << limited(20) << "all" << 0 << 10 << 10 << 10 << 10 << false << true << "all";
        // When enrolled with an unlimited quota, 120 are available but the maximum allowed is 50.
        // The default count hydrates to 25.
        QTest::newRow("enrolled, unlimited")
            << true << lesson << unlimited << "all" << 0 << 120 << 50 << 25 << 25 << false << true << "all";
        // Three questions remaining in the quota cap the maximum at 3, so a chosen 25 validates to
        // 3.
        QTest::newRow("enrolled, 3 left: 25 becomes 3")
            << true << lesson << limited(3) << "all" << 25 << 120 << 3 << 25 << 3 << false << true << "all";
        // A spent quota makes the maximum 0 and the validated count 0, and marks the quota as
        // exhausted.
        QTest::newRow("quota spent") << true << lesson << limited(0) << "all" << 0 << 120 << 0 << 25 << 0 << true
                                     << true << "all";
        // Asking for mistakes when there are none falls back to the "all" source in the route.
        QTest::newRow("mistakes asked, none: all")
            << true << lesson << unlimited << "mistakes" << 0 << 120 << 50 << 25 << 25 << false << true << "all";
        QJsonObject four = lesson;
        four.insert("mistakes", 4);
        // With 4 mistakes, the route source becomes "incorrect" and every count is capped at 4.
        QTest::newRow("4 mistakes: incorrect, at most 4")
            << true << four << unlimited << "mistakes" << 0 << 4 << 4 << 4 << 4 << false << true << "incorrect";
        QJsonObject none = lesson;
        none.insert("is_free", 0);
        // Not enrolled with nothing free means zero counts everywhere and no access.
        QTest::newRow("not enrolled, nothing free")
            << false << none << limited(20) << "all" << 0 << 0 << 0 << 0 << 0 << false << false << "all";
        // A count of 0 with a maximum of 50 validates to 25, not to 0.
        QTest::newRow("chosen 0 with room: 25")
            << true << lesson << unlimited << "all" << -1 << 120 << 50 << 25 << 25 << false << true << "all";
    }
    void setup()
    {
        QFETCH(bool, enrolled);
        QFETCH(QJsonObject, stats);
        QFETCH(QJsonObject, quota);
        QFETCH(QString, source);
        QFETCH(int, chosen);
        QFETCH(int, available);
        QFETCH(int, maxAllowed);
        QFETCH(int, hydrated);
        QFETCH(int, validated);
        QFETCH(bool, exhausted);
        QFETCH(bool, access);
        QFETCH(QString, routeSource);
        // The stats are dereferenced without a check, so every row's stats must parse. An empty
        // quota object stands for "not loaded" and becomes nullopt.
        const std::optional<LessonStats> s = LessonStats::fromJson(stats);
        const std::optional<DailyQuota> q
            = quota.isEmpty() ? std::nullopt : std::optional<DailyQuota>(DailyQuota::fromJson(quota));
        QuizState state;
        state.questionSource = source;
        state = hydrate(state, *s, enrolled);
        QCOMPARE(state.questionCount, hydrated);
        if (chosen != 0)
            state.questionCount = chosen < 0 ? 0 : chosen;
        QCOMPARE(availableQuestions(s, state.questionSource, enrolled), available);
        // The maximum depends on the stats, the source, enrolment and the remaining quota count.
        // The validated count is then clamped by it.
        const int max = calculateMaxAllowed(s, state.questionSource, enrolled, remainingCount(q));
        QCOMPARE(max, maxAllowed);
        QCOMPARE(validatedCount(state.questionCount, true, max), validated);
        QCOMPARE(isQuotaExhausted(q), exhausted);
        QCOMPARE(hasAccess(s, enrolled), access);
        // The route carries a paper code, but the session parameters must not contain it. The past
        // exam year passes through, and limit is the validated count as text.
        const SetupRoute route = SetupRoute::fromParams({ { "lessonId", "9101" }, { "title", "T" }, { "courseId", "5" },
            { "isPastQuestion", "true" }, { "pastExamYear", "2079" }, { "paperCode", "X" } });
        const QVariantMap params = sessionRouteParams(
            route, state, validatedSource(state.questionSource, true, s), validated, setupCourseId(route));
        QCOMPARE(params.value("source").toString(), routeSource);
        QCOMPARE(params.value("limit").toString(), QString::number(validated));
        QCOMPARE(params.value("pastExamYear").toString(), QStringLiteral("2079"));
        QVERIFY(!params.contains("paperCode"));
    }

    void setupCourseAndEnrollment()
    {
        // A courseId in the route wins over the context. A route with only a lesson id falls back
        // to the context's course.
        CourseContext context;
        context.setContext("77");
        QCOMPARE(setupCourseId(SetupRoute::fromParams({ { "lessonId", "1" } }), context), QStringLiteral("77"));
        QCOMPARE(setupCourseId(SetupRoute::fromParams({ { "courseId", "5" } }), context), QStringLiteral("5"));
        context.clearContext();
        // No course in the route or context: not enrolled, whatever else is known.
        const QString none = setupCourseId(SetupRoute::fromParams({ { "lessonId", "1" } }), context);
        // Enrolment is true only with a course id and a status of exactly true. A missing course,
        // a "loading" status or a null status all count as not enrolled.
        QVERIFY(!isEnrolledStatus(none, true));
        QVERIFY(!isEnrolledStatus("5", QStringLiteral("loading")));
        QVERIFY(!isEnrolledStatus("5", QVariant()));
        QVERIFY(isEnrolledStatus("5", true));
    }

    // Standard mode: a wrong pick settles at once, one attempt, time from the monotonic clock.
    void standardPick()
    {
        // In standard mode a wrong pick settles the question at once and shows the general
        // explanation. The 2,400 ms elapsed is recorded as time_seconds 2.
        auto s = session(questions(3));
        m_clock->advance(2'400);
        s->handleSelectAnswer("q1b");
        QVERIFY(s->isAnswered());
        QCOMPARE(s->selectedAnswerId(), QStringLiteral("q1b"));
        QVERIFY(s->isGeneralExplanationVisible());
        QCOMPARE(m_store->count(), 1);
        // The stored attempt body has exactly five keys and is owned by the current user.
        const PendingAttempt a = m_store->attempts().first();
        QCOMPARE(a.body(),
            (QJsonObject { { "question_id", "q1" }, { "selected_answer_id", "q1b" }, { "is_correct", false },
                { "time_seconds", 2 }, { "attempt_type", "standard" } }));
        QCOMPARE(a.owner, m_user);
        // A later pick on an answered question does nothing.
        s->handleSelectAnswer("q1a");
        QCOMPARE(s->selectedAnswerId(), QStringLiteral("q1b"));
        QCOMPARE(m_store->count(), 1);
        // Wall time going backwards does not make a negative time.
        s->handleNextQuestion();
        m_clock->setNowMs(m_clock->nowMs() - 86'400'000);
        s->handleSelectAnswer("q2a");
        QCOMPARE(m_store->attempts().last().time_seconds, 0);
        QCOMPARE(m_store->attempts().last().is_correct, true);
    }

    // Retry mode: wrong options marked, picking one again ignored, the first pick recorded.
    void retryPick()
    {
        // Retry mode with automatic explanations turned off.
        m_prefs->setQuizMode("retry");
        m_prefs->setAutoExplain(false);
        auto s = session(questions(2));
        // A wrong pick in retry mode leaves the question open and marks that option wrong. Picking
        // the same wrong option again changes nothing.
        s->handleSelectAnswer("q1c");
        QVERIFY(!s->isAnswered());
        QCOMPARE(s->wrongAnswerIds(), QSet<QString> { "q1c" });
        s->handleSelectAnswer("q1c");
        QCOMPARE(s->wrongAnswerIds().size(), 1);
        // The correct pick settles the question, but the explanation stays hidden because
        // autoExplain is off until toggled. The single stored attempt keeps the first pick, q1c,
        // with type "retry".
        s->handleSelectAnswer("q1a");
        QVERIFY(s->isAnswered());
        QVERIFY(!s->isGeneralExplanationVisible());
        s->toggleGeneralExplanation();
        QVERIFY(s->isGeneralExplanationVisible());
        QCOMPARE(m_store->count(), 1);
        QCOMPARE(m_store->attempts().first().selected_answer_id, QStringLiteral("q1c"));
        QCOMPARE(m_store->attempts().first().attempt_type, QStringLiteral("retry"));
    }

    // Going back shows a question open again; answering it again records nothing new.
    void revisit()
    {
        // Progress counts the current question, so the first of three gives 1/3.
        auto s = session(questions(3));
        QCOMPARE(s->progress(), 1.0 / 3);
        s->handleSelectAnswer("q1a");
        s->handleNextQuestion();
        QCOMPARE(s->currentIndex(), 1);
        // Going back shows q1 unanswered with no selection, even though it already has a stored
        // attempt.
        s->handlePrevQuestion();
        QVERIFY(!s->isAnswered());
        QVERIFY(s->selectedAnswerId().isEmpty());
        int sounds = 0;
        // The picked signal fires for the re-answer, but the store stays at one attempt. Going
        // back from the first question keeps index 0.
        connect(s.get(), &McqSession::picked, this, [&] { ++sounds; });
        s->handleSelectAnswer("q1b");
        QCOMPARE(sounds, 1);
        QVERIFY(s->isAnswered());
        QCOMPARE(m_store->count(), 1);
        s->handlePrevQuestion(); // on the first: nothing
        QCOMPARE(s->currentIndex(), 0);
    }

    // No options, a one-question round, "End Quiz" before any pick.
    void edges()
    {
        {
            // A one-question round is the last question from the start, and its progress is 1.0.
            auto s = session(QJsonArray { question("solo") });
            QVERIFY(s->isLast());
            QCOMPARE(s->progress(), 1.0);
        }
        {
            // A question with no options and an empty explanation: any pick id is stored as an
            // incorrect attempt.
            auto s = session(QJsonArray { question("bare", QStringLiteral(""), 0), question("next") });
            s->handleSelectAnswer("anything");
            // Counted as wrong, settled in standard mode; with no options to press the screen never gets here.
            QCOMPARE(m_store->attempts().last().is_correct, false);
        }
        // Clears attempts left by the earlier blocks so the next block starts empty.
        m_store->clearAttempts();
        {
            // "End Quiz" with no picks emits leave once and succeeds without ever calling the
            // sender.
            auto s = session(questions(2));
            int left = 0;
            connect(s.get(), &McqSession::leave, this, [&] { ++left; });
            QVERIFY(QCoro::waitFor(s->endQuiz()));
            QCOMPARE(left, 1);
            QCOMPARE(m_server.calls.size(), 0);
        }
    }

    // Options are shuffled once per list: a refetch of the same questions keeps the order shown.
    void shuffleOnce()
    {
        // The random function returns 0, 1, 2 and so on modulo the bound, so the first shuffle
        // differs from the input order. Setting the same list again must reuse that order even
        // though the random sequence has moved on.
        auto s = std::make_unique<McqSession>(m_store.get(), m_sessions.get(), m_sync.get(), m_prefs.get());
        int call = 0;
        s->setRandom([&](int bound) { return (call++) % bound; });
        s->setRawQuestions(questions(2));
        const QJsonArray first = s->questions();
        QVERIFY(first != questions(2));
        s->setRawQuestions(questions(2));
        QCOMPARE(s->questions(), first);
    }

    // The routine's outcomes: exact texts, attempts kept on failure.
    void routine_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Outcome kinds are stored as int because the data column is typed int.
        QTest::newRow("success") << QString() << int(AttemptSync::Outcome::Success) << QString() << QString();
        // A failure message starting with DAILY_QUOTA_EXCEEDED maps to the quota outcome with
        // fixed texts that leave out the server message. Any other failure shows "Could not save
        // progress: " followed by the message.
        QTest::newRow("quota")
            << "DAILY_QUOTA_EXCEEDED: 20 of 20" << int(AttemptSync::Outcome::QuotaExceeded) << "Daily Limit Reached"
            << "You have reached your daily question limit. Enroll in a course for unlimited practice.";
        QTest::newRow("other") << "connection reset" << int(AttemptSync::Outcome::Failed) << "Sync Failed"
                               << "Could not save progress: connection reset";
    }
    void routine()
    {
        QFETCH(QString, fail);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Next is skipped on the last question because Next there finishes the round, and this
        // test finishes the round itself.
        auto s = session(questions(3));
        for (const char *pick : { "q1a", "q2b", "q3a" }) {
            s->handleSelectAnswer(pick);
            if (!s->isLast())
                s->handleNextQuestion();
        }
        // Lets timers due within 300 ms run before the saved-session key is checked.
        m_clock->advance(300);
        QVERIFY(m_local->contains("practice_session_9101"));
        m_server.fail = fail;
        int completed = 0;
        connect(s.get(), &McqSession::completed, this, [&] { ++completed; });
        // finish returns true only on success. In every case exactly one call carries all three
        // attempts, each with five keys.
        const bool ok = QCoro::waitFor(s->finish());
        QCOMPARE(m_server.calls.size(), 1);
        QCOMPARE(m_server.calls.first().size(), 3);
        QCOMPARE(m_server.calls.first().first().toObject().keys().size(), 5);
        QCOMPARE(ok, kind == int(AttemptSync::Outcome::Success));
        QCOMPARE(completed, ok ? 1 : 0);
        QCOMPARE(messageBoxes().visible(), !ok);
        QCOMPARE(messageBoxes().title(), title);
        QCOMPARE(messageBoxes().text(), text);
        // On failure all three attempts and the saved session are kept. On success both are
        // cleared and completed fires once.
        QCOMPARE(m_store->count(), ok ? 0 : 3);
        QCOMPARE(m_local->contains("practice_session_9101"), !ok);
        // Every outcome leaves the same breadcrumb with the lesson and attempt count. Only the
        // generic failure is checked for a report tagged submit-attempts-failed.
        QCOMPARE(sentry::breadcrumbs().last().message, QStringLiteral("MCQ quiz finishing: 9101 (3 attempts)"));
        if (kind == int(AttemptSync::Outcome::Failed))
            QCOMPARE(sentry::reports().last().context.tags.value("action").toString(),
                QStringLiteral("submit-attempts-failed"));
    }

    // The default sender tries three times (250 ms, then 500 ms apart) before the routine gives up.
    void threeTries()
    {
        // This sender goes through the query client's mutate with a function that always throws,
        // so the retry timing comes from the mutation's defaults. Calls are expected at 0 ms, 250
        // ms and 750 ms on the manual clock.
        int calls = 0;
        m_sync->setSender([&](QJsonArray attempts) -> QCoro::Task<void> {
            MutationOptions m;
            m.fn = [&](const QJsonValue &) -> QCoro::Task<QJsonValue> {
                ++calls;
                throw BackendError(QStringLiteral("timeout"));
                co_return QJsonValue();
            };
            co_await m_query->mutate(m, attempts);
        });
        auto s = session(questions(1));
        s->handleSelectAnswer("q1a");
        auto task = s->finish();
        // The first try happens synchronously when finish starts. The task is only awaited after
        // the clock has been driven through both retry delays.
        QCOMPARE(calls, 1);
        m_clock->advance(249);
        QCOMPARE(calls, 1);
        m_clock->advance(1);
        QCOMPARE(calls, 2);
        m_clock->advance(500);
        QCOMPARE(calls, 3);
        // After the third failure, finish returns false, shows the timeout text and keeps the
        // attempt.
        QVERIFY(!QCoro::waitFor(std::move(task)));
        QCOMPARE(messageBoxes().text(), QStringLiteral("Could not save progress: timeout"));
        QCOMPARE(m_store->count(), 1);
    }

    // Success removes exactly the attempts sent: one added while the call is in flight stays.
    void inFlightKept()
    {
        // The gate holds the sender open so that a pick can be made while q1's submission is in
        // flight. Only q1 is removed when it succeeds; q2 stays.
        Gate gate;
        m_server.hold = &gate;
        auto s = session(questions(3));
        s->handleSelectAnswer("q1a");
        s->handleNextQuestion();
        auto task = s->finish();
        QVERIFY(s->isPostingAttempts());
        s->handleSelectAnswer("q2a");
        gate.open();
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(m_store->count(), 1);
        QCOMPARE(m_store->attempts().first().question_id, QStringLiteral("q2"));
        QVERIFY(!s->isPostingAttempts());
    }

    // Only the signed-in user's attempts are sent; another user's wait for them.
    void twoAccounts()
    {
        // q1 is picked as user-a, and q2 as user-b after m_user changes. Submitting then sends
        // only q2, and user-a's q1 stays in the store.
        auto s = session(questions(2));
        s->handleSelectAnswer("q1a");
        m_user = "user-b";
        s->handleNextQuestion();
        s->handleSelectAnswer("q2a");
        QVERIFY(QCoro::waitFor(m_sync->submit(QString(), QString())).kind == AttemptSync::Outcome::Success);
        QCOMPARE(m_server.calls.size(), 1);
        QCOMPARE(m_server.calls.first().first().toObject().value("question_id").toString(), QStringLiteral("q2"));
        QCOMPARE(m_store->attemptsOf("user-a").size(), 1);
        // B opens a new round: A's attempt moves to the outbox, and is not sent while B is signed in.
        auto next = session(questions(2), "9102");
        QCOMPARE(m_store->count(), 0);
        QCOMPARE(m_sync->outboxCount(), 1);
        QCOMPARE(m_server.calls.size(), 1);
        // A returns: sent as A's, once.
        m_user = "user-a";
        QCoro::waitFor(m_sync->drainOutbox());
        QCOMPARE(m_server.calls.size(), 2);
        QCOMPARE(m_server.calls.last().first().toObject().value("question_id").toString(), QStringLiteral("q1"));
        QCOMPARE(m_sync->outboxCount(), 0);
        QVERIFY(!m_local->contains(AttemptSync::kOutboxKey));
    }

    // Outbox failures retry with growing delays; a quota refusal waits for the reset time.
    void outboxRetries()
    {
        // Opening a second session displaces q1's attempt and tries to send it at once. The
        // failure schedules a drain.
        auto s = session(questions(1));
        s->handleSelectAnswer("q1a");
        m_server.fail = "network down";
        auto next = session(questions(1), "other"); // displaces and tries at once
        QCOMPARE(m_server.calls.size(), 1);
        QVERIFY(m_sync->hasScheduledDrain());
        // The delays grow. With F as the first delay, the second call comes at F and the third at
        // 3F, not at 2F.
        m_clock->advance(AttemptSync::kFirstRetryMs);
        QCOMPARE(m_server.calls.size(), 2);
        m_clock->advance(AttemptSync::kFirstRetryMs);
        QCOMPARE(m_server.calls.size(), 2);
        m_clock->advance(AttemptSync::kFirstRetryMs);
        QCOMPARE(m_server.calls.size(), 3);
        // The quota is spent: nothing more until three hours from now.
        m_server.fail = "DAILY_QUOTA_EXCEEDED";
        m_clock->advance(4 * AttemptSync::kFirstRetryMs);
        const int afterRefusal = int(m_server.calls.size());
        m_clock->advance(3 * 3'600'000 - 60'000);
        QCOMPARE(int(m_server.calls.size()), afterRefusal);
        m_server.fail.clear();
        m_clock->advance(120'000);
        QCOMPARE(int(m_server.calls.size()), afterRefusal + 1);
        QCOMPARE(m_sync->outboxCount(), 0);
        // The outbox survives a restart until sent.
        QVERIFY(!m_local->contains(AttemptSync::kOutboxKey));
    }

    // Accepted attempts are marked in saved progress and never sent again on a resume; a resumed
    // session whose list arrives late keeps its restored marks.
    void resumeAfterAcceptance()
    {
        {
            // Ending a resumable session sends q1. The saved record stays and marks that attempt
            // as accepted.
            auto s = session(questions(3), "mistakes", true);
            s->handleSelectAnswer("q1a");
            s->handleNextQuestion();
            m_clock->advance(300);
            // "End Quiz": sent without identity, the record stays.
            QVERIFY(QCoro::waitFor(s->endQuiz()));
            QCOMPARE(m_server.calls.size(), 1);
        }
        const auto record = m_sessions->get("mistakes");
        QVERIFY(record);
        QCOMPARE(record->attempts.size(), 1);
        QVERIFY(record->attempts.first().accepted);
        // Resume with the list arriving after opening.
        auto s = std::make_unique<McqSession>(m_store.get(), m_sessions.get(), m_sync.get(), m_prefs.get());
        s->setRandom([](int b) { return b - 1; });
        s->setLessonId("mistakes");
        s->setResume(true);
        s->open();
        QCOMPARE(m_store->count(), 0);
        s->setRawQuestions(questions(3));
        QCOMPARE(s->currentIndex(), 1);
        s->handlePrevQuestion();
        // Re-answering q1 adds nothing because this session's record already has q1's attempt. A
        // new q2 pick is the only attempt sent on finish.
        s->handleSelectAnswer("q1b");
        QCOMPARE(m_store->count(), 0); // q1 already has its attempt in this session
        s->handleNextQuestion();
        s->handleSelectAnswer("q2a");
        QCOMPARE(m_store->count(), 1);
        QVERIFY(QCoro::waitFor(s->finish()));
        QCOMPARE(m_server.calls.last().size(), 1);
        QCOMPARE(m_server.calls.last().first().toObject().value("question_id").toString(), QStringLiteral("q2"));
    }

    // Mistake drill resume: two saved attempts and an empty store go out with the new ones.
    void resumeRestoresPending()
    {
        {
            // flush writes the two picks at once. takeAll then empties the store, so the resume
            // must bring both back from the saved session record.
            auto s = session(questions(3), "mistakes", true);
            s->handleSelectAnswer("q1a");
            s->handleNextQuestion();
            s->handleSelectAnswer("q2a");
            s->flush();
        }
        m_store->takeAll();
        QCOMPARE(m_store->count(), 0);
        auto s = session(questions(3), "mistakes", true);
        QCOMPARE(m_store->count(), 2);
        QCOMPARE(s->currentIndex(), 1);
        // Someone else's record is not resumed.
        m_user = "user-b";
        auto other = session(questions(3), "mistakes", true);
        QCOMPARE(other->currentIndex(), 0);
    }

    // A burst of picks is one write 250 ms after the last; emptying is written at once.
    void writeBehind()
    {
        // Counts only writes of the attempt store key. The counter is zeroed after the session
        // opens so that its opening writes are ignored.
        int writes = 0;
        connect(m_local.get(), &LocalStore::changed, this, [&](const QString &key) {
            if (key == QLatin1String(AttemptStore::kKey))
                ++writes;
        });
        auto s = session(questions(5));
        writes = 0;
        // Picks come 100 ms apart, with the last at 400 ms. Each pick pushes the single write to
        // 250 ms after itself, so no write happens before 650 ms and exactly one write at 650 ms
        // holds all five attempts.
        for (int i = 1; i <= 5; ++i) {
            s->handleSelectAnswer(QStringLiteral("q%1a").arg(i));
            if (!s->isLast())
                s->handleNextQuestion();
            m_clock->advance(i < 5 ? 100 : 0);
        }
        QCOMPARE(writes, 0);
        m_clock->advance(249);
        QCOMPARE(writes, 0);
        m_clock->advance(1);
        QCOMPARE(writes, 1);
        QCOMPARE(storedDocument(AttemptStore::kKey).value("state").toObject().value("attempts").toArray().size(), 5);
        // On the last question Next finishes the round: one submission of all five.
        s->handleNextQuestion();
        QCOMPARE(m_server.calls.size(), 1);
        QCOMPARE(m_server.calls.first().size(), 5);
        QCOMPARE(writes, 2);
        QCOMPARE(storedDocument(AttemptStore::kKey).value("state").toObject().value("attempts").toArray().size(), 0);
    }

    // A restart restores what was written; a document that does not parse is set aside, not lost.
    void restoreAndSetAside()
    {
        // flush forces the write before the restart. The restored attempt keeps its owner, and a
        // newly added attempt gets a seq above the restored one.
        auto s = session(questions(2));
        s->handleSelectAnswer("q1a");
        s->flush();
        restartStore();
        QCOMPARE(m_store->count(), 1);
        QCOMPARE(m_store->attempts().first().owner, m_user);
        const qint64 seq = m_store->addAttempt(PendingAttempt {});
        QVERIFY(seq > m_store->attempts().first().seq);

        // A truncated document restores as empty. Its exact text is kept under a single key with
        // the unreadable prefix.
        m_local->setString(AttemptStore::kKey, "{\"state\": {\"attempts\": [tr");
        restartStore();
        QCOMPARE(m_store->count(), 0);
        const QStringList aside = m_local->allKeys().filter("quiz-attempt-storage.unreadable.");
        QCOMPARE(aside.size(), 1);
        QCOMPARE(m_local->getString(aside.first()), QStringLiteral("{\"state\": {\"attempts\": [tr"));
    }

    void quotaTexts_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("dialogTime");
        // 8 of 10 is 80 percent, which gives the warning tone. 7,500 seconds shows as 2h 5m.
        QTest::newRow("8 of 10") << 8 << 10 << 7200 + 300 << 80 << "warning"
                                 << "Resets in 2h 5m"
                                 << "2h 5m remaining"
                                 << "2h 5m";
        // 10 of 10 is 100 percent, which gives the danger tone.
        QTest::newRow("10 of 10") << 10 << 10 << 3 * 3600 + 12 * 60 << 100 << "danger"
                                  << "Resets in 3h 12m"
                                  << "3h 12m remaining"
                                  << "3h 12m";
        // A limit of 0 counts as 100 percent. Under a minute left shows "Resetting soon..." in the
        // banner and panel, while the dialog rounds it to 1m.
        QTest::newRow("limit 0") << 0 << 0 << 59 << 100 << "danger"
                                 << "Resetting soon..."
                                 << "Resetting soon..."
                                 << "1m";
        // 3 of 20 is 15 percent, which gives the primary tone. The 20 extra seconds are dropped,
        // so 30m 20s shows as 30m.
        QTest::newRow("half an hour") << 3 << 20 << 30 * 60 + 20 << 15 << "primary"
                                      << "Resets in 30m"
                                      << "30m remaining"
                                      << "30m";
    }
    void quotaTexts()
    {
        QFETCH(int, used);
        QFETCH(int, limit);
        QFETCH(int, secondsLeft);
        QFETCH(int, percent);
        QFETCH(QString, tone);
        QFETCH(QString, countdown);
        QFETCH(QString, setup);
        QFETCH(QString, dialogTime);
        // reset_at is stored as ISO text of now plus the seconds left, and remaining never goes
        // below 0.
        const QDateTime now = m_clock->now();
        DailyQuota q;
        q.daily_limit = limit;
        q.used_today = used;
        q.remaining = std::max(0, limit - used);
        q.reset_at = now.addSecs(secondsLeft).toString(Qt::ISODate);
        QCOMPARE(quotaUsedPercent(q), percent);
        QCOMPARE(quotaBarTone(percent), tone);
        const QVariantMap full = bannerModel(q, "full", now);
        QCOMPARE(full.value("countdown").toString(), countdown);
        QCOMPARE(setupPanelModel(q, now).value("countdown").toString(), setup);
        // A remaining count of 0 or less switches the title, both lines and the pressable flag to
        // their exhausted forms.
        const bool exhausted = q.remaining <= 0;
        QCOMPARE(full.value("title").toString(), exhausted ? "Daily Limit Reached" : "Daily Practice Limit");
        QCOMPARE(full.value("remainingLine").toString(),
            exhausted ? QStringLiteral("No questions remaining") : QStringLiteral("%1 remaining").arg(q.remaining));
        QCOMPARE(full.value("enrolLine").toString(),
            exhausted ? QStringLiteral("Enroll in premium course for unlimited practice") : QString());
        QCOMPARE(full.value("pressable").toBool(), exhausted);
        QCOMPARE(bannerModel(q, "compact", now).value("line").toString(),
            exhausted ? "Limit reached · " + countdown
                      : QStringLiteral("%1 questions left · %2").arg(q.remaining).arg(countdown));
        // The dialog always states the limit message with the dialog time and shows used/limit
        // played. An unlimited quota hides the full banner.
        QCOMPARE(dialogModel(q, now).value("message").toString(),
            QStringLiteral("You have reached your daily practice limit. Come back in %1 or buy our premium course for "
                           "unlimited practice.")
                .arg(dialogTime));
        QCOMPARE(
            dialogModel(q, now).value("playedLine").toString(), QStringLiteral("%1/%2 played").arg(used).arg(limit));
        q.is_unlimited = true;
        QVERIFY(!bannerModel(q, "full", now).value("visible").toBool());
    }

    void quotaDialogWithoutQuota()
    {
        // Without a quota, the dialog drops the "come back" time and has no playedLine entry.
        QCOMPARE(dialogModel(std::nullopt, m_clock->now()).value("message").toString(),
            QStringLiteral(
                "You have reached your daily practice limit. Buy our premium course for unlimited practice."));
        QVERIFY(!dialogModel(std::nullopt, m_clock->now()).contains("playedLine"));
        // The presenter redraws every minute.
        QuotaPresenter p;
        int redraws = 0;
        connect(&p, &QuotaPresenter::changed, this, [&] { ++redraws; });
        m_clock->advance(QuotaPresenter::kTickMs);
        QCOMPARE(redraws, 1);
    }

    void reportComments_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("comment");
        // The comment is "[Reason: label]" followed by a space and the details. Trailing
        // whitespace is cut and inner spaces are kept.
        QTest::newRow("typo") << "Typo or Grammar"
                              << "two  spaces "
                              << "OTHER"
                              << "[Reason: Typo or Grammar] two  spaces";
        // Empty or whitespace-only details leave only the bracketed reason.
        QTest::newRow("no details") << "Others"
                                    << ""
                                    << "OTHER"
                                    << "[Reason: Others]";
        // A leading space in the details is kept, which gives two spaces after the bracket.
        QTest::newRow("incorrect question") << "Incorrect Question"
                                            << " wrong stem"
                                            << "INCORRECT_ANSWER"
                                            << "[Reason: Incorrect Question]  wrong stem";
        // Several labels share one reason code. Both Incorrect Question and Multiple Correct
        // Answers map to INCORRECT_ANSWER.
        QTest::newRow("multiple") << "Multiple Correct Answers"
                                  << "b and c"
                                  << "INCORRECT_ANSWER"
                                  << "[Reason: Multiple Correct Answers] b and c";
        QTest::newRow("outdated") << "Outdated Question"
                                  << "\n"
                                  << "IRRELEVANT_OR_INAPPROPRIATE"
                                  << "[Reason: Outdated Question]";
        QTest::newRow("ambiguous") << "Ambiguous or Confusing"
                                   << "x"
                                   << "AMBIGUOUS_OR_CONFUSING"
                                   << "[Reason: Ambiguous or Confusing] x";
    }
    void reportComments()
    {
        QFETCH(QString, label);
        QFETCH(QString, details);
        QFETCH(QString, reason);
        QFETCH(QString, comment);
        // The row carries the picked answer id, a PENDING status and a snapshot of the question.
        // An empty answer id becomes null.
        const QJsonObject row = questionReportRow(question("q9"), label, details, "q9b", "u");
        QCOMPARE(row.value("report_reason").toString(), reason);
        QCOMPARE(row.value("user_comment").toString(), comment);
        QCOMPARE(row.value("user_selected_answer_id").toString(), QStringLiteral("q9b"));
        QCOMPARE(row.value("status").toString(), QStringLiteral("PENDING"));
        QCOMPARE(row.value("question_snapshot").toObject().value("id").toString(), QStringLiteral("q9"));
        QVERIFY(questionReportRow(question("q9"), label, details, "", "u").value("user_selected_answer_id").isNull());
    }

    // The form: a reason is required, details are capped with their count, failures keep the text.
    void reportForm()
    {
        // There are eight reasons. Details alone enable submit, but sending without a reason fails
        // with a reason error.
        ReportForm form;
        QCOMPARE(form.reasons().size(), 8);
        QVERIFY(!form.canSubmit());
        form.setDetails("text");
        QVERIFY(form.canSubmit());
        QVERIFY(!QCoro::waitFor(form.send(question("q1"), {})));
        QCOMPARE(form.reasonError(), QStringLiteral("Please select a reason."));
        // 2,100 characters are cut to MAX_REPORT_DETAILS. After a failed send the capped details
        // and the reason remain, and the sender received the capped text.
        form.setDetails(QString(2100, QLatin1Char('x')));
        QCOMPARE(form.detailsLength(), MAX_REPORT_DETAILS);
        form.setReason("Others");
        QString sentDetails;
        form.setSender([&](QJsonObject, QString, QString details, QString) -> QCoro::Task<void> {
            sentDetails = details;
            throw BackendError(QStringLiteral("new row violates check constraint"));
            co_return;
        });
        QVERIFY(!QCoro::waitFor(form.send(question("q1"), {})));
        QCOMPARE(form.details().size(), MAX_REPORT_DETAILS);
        QCOMPARE(form.reason(), QStringLiteral("Others"));
        QCOMPARE(sentDetails.size(), MAX_REPORT_DETAILS);
        // A successful send clears both details and reason. Subjective mode puts a different
        // reason first in the list.
        form.setSender([](QJsonObject, QString, QString, QString) -> QCoro::Task<void> { co_return; });
        QVERIFY(QCoro::waitFor(form.send(question("q1"), {})));
        QVERIFY(form.details().isEmpty() && form.reason().isEmpty());
        form.setSubjective(true);
        QCOMPARE(form.reasons().first(), QStringLiteral("Wrong / Incomplete Answer"));
    }

    void ratingBoundary_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("offered");
        // A rating is offered only when the age is more than 14 days. Exactly 14 days is not
        // enough.
        QTest::newRow("14 days 1 hour") << qint64(14 * 86'400'000LL + 3'600'000) << true;
        QTest::newRow("exactly 14 days") << qint64(14 * 86'400'000LL) << false;
        QTest::newRow("15 days") << qint64(15 * 86'400'000LL) << true;
        // A creation time 15 days ahead of now is also expected to offer the rating.
        QTest::newRow("created in the future by 15 days") << qint64(-15 * 86'400'000LL) << true;
        QTest::newRow("an hour") << qint64(3'600'000) << false;
    }
    void ratingBoundary()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, offered);
        const QDateTime now = m_clock->now();
        QCOMPARE(offersRating(now.addMSecs(-ageMs), now), offered);
        // The flow asks the rating modal to show exactly when offersRating would. Otherwise it
        // emits done once, and a null creation time never offers.
        RatingFlow flow;
        flow.setHasRated([]() -> QCoro::Task<bool> { co_return false; });
        flow.setCreatedAt([=]() -> QCoro::Task<QDateTime> { co_return now.addMSecs(-ageMs); });
        int done = 0;
        connect(&flow, &RatingFlow::done, this, [&] { ++done; });
        QCoro::waitFor(flow.trigger());
        QCOMPARE(flow.isRatingModalVisible(), offered);
        QCOMPARE(done, offered ? 0 : 1);
        QVERIFY(!offersRating(QDateTime(), now));
    }

    // Four or five stars: sent without feedback, then the listing opens, whatever the outcome.
    void rateForm()
    {
        // The sender always throws, which checks that a 5-star rating still opens the listing URL
        // after a single send attempt.
        RateForm form;
        QStringList opened;
        QList<QPair<int, QString>> sent;
        form.setUrlOpener([&](const QString &u) { opened << u; });
        form.setSender([&](int r, QString f) -> QCoro::Task<void> {
            sent.append({ r, f });
            throw BackendError(QStringLiteral("duplicate key"));
            co_return;
        });
        QVERIFY(!form.canContinue());
        form.setRating(5);
        form.continueRating();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(opened, QStringList { QString::fromLatin1(DEFAULT_STORE_LISTING_URL) });
        form.reset();
        // A rating of 2 moves to step 2 for written feedback.
        form.setRating(2);
        form.continueRating();
        QCOMPARE(form.step(), 2);
        form.setFeedback("slow ");
        QVERIFY(form.canSubmit());
        // feedbackRow trims the text, and whitespace-only feedback becomes null.
        QCOMPARE(feedbackRow(2, "slow ", "u").value("feedback").toString(), QStringLiteral("slow"));
        QVERIFY(feedbackRow(5, "  ", "u").value("feedback").isNull());
    }

    // The feedback control: the like flips at once, returns on failure, needs a user.
    void contentFeedback()
    {
        // The liker receives false on the first like and true on the second.
        ContentFeedbackState c;
        QString user = "u";
        bool fail = false;
        QList<bool> calls;
        QStringList notices;
        c.setUserFn([&] { return user; });
        c.setLiker([&](QString, QString, bool liked) -> QCoro::Task<void> {
            calls << liked;
            if (fail)
                throw BackendError(QStringLiteral("x"));
            co_return;
        });
        connect(&c, &ContentFeedbackState::notice, this,
            [&](const QString &kind, const QString &text) { notices << kind + ":" + text; });
        c.setItemId("q1");
        QCoro::waitFor(c.like());
        QCOMPARE(c.state(), QStringLiteral("good"));
        QCOMPARE(notices.last(), QStringLiteral("success:Thank you for your feedback!"));
        // When the call fails, the state returns to "good" and a danger notice is raised.
        fail = true;
        QCoro::waitFor(c.like());
        QCOMPARE(c.state(), QStringLiteral("good"));
        QCOMPARE(notices.last(), QStringLiteral("danger:Failed to update status"));
        QCOMPARE(calls, (QList<bool> { false, true }));
        // Without a user, a like leaves the state empty and raises a warning notice. thumbsDown
        // sets "bad" without waiting on anything.
        user.clear();
        c.setInitiallyLiked(false);
        QCoro::waitFor(c.like());
        QCOMPARE(c.state(), QString());
        QCOMPARE(notices.last(), QStringLiteral("warning:Login required"));
        c.thumbsDown();
        QCOMPARE(c.state(), QStringLiteral("bad"));
    }
};

// Runs the tests without a GUI application. The moc include is needed because Gate and the test
// class declare Q_OBJECT in this file.
QTEST_GUILESS_MAIN(PracticeLogicTest)
#include "tst_practice_logic.moc"
