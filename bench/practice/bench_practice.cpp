// bench_practice: the costs of practice, each against a baseline measured in the same run.
//
// Client side (in process, a real store file):
//   pick            McqSession::handleSelectAnswer on a fresh question; baseline: copying the question
//                   record. The pick must touch neither disk nor network (the store write is behind a
//                   timer): checked by the store's write counters. Goal: under 0.5 ms.
//   store 50 / 500  writing the attempt store with 50 and 500 attempts (what the write-behind does);
//                   baseline: serialising the same document without storing it.
//   normalise 50    normalising an answer of 50 questions; baseline: parsing the same JSON text.
// Through the gateway (a throwaway local service; a learner with 20,000 attempts):
//   questions, statistics, submission of 50 attempts; baseline: get_resolved_settings, the service's
//   cheapest call. Goal: each under 30 ms median.
// Usage: bench_practice [rounds]   (default 200 client rounds, 60 service calls each)
#include "AttemptStore.h"
#include "AttemptSync.h"
#include "Clock.h"
#include "LocalService.h"
#include "LocalStore.h"
#include "McqSession.h"
#include "PracticeSessionStorage.h"
#include "QuestionRecords.h"
#include "QuizPreferences.h"
#include "RawHttp.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvana;
using namespace korvana::practice;
using Steady = std::chrono::steady_clock;

namespace {

// Takes the samples by value, so sorting leaves the caller's vector untouched. For an even count
// it returns the upper-middle element: sorted {1, 2, 3, 9} gives 3, not 2.5. An empty list gives
// 0, so a series that never ran reports 0.
double medianUs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall time of one call in microseconds on the steady clock, so clock changes during the run can't
// skew a sample. The std::function call overhead is inside every sample, for measured and baseline
// alike.
double timeUs(const std::function<void()> &fn)
{
    const auto t0 = Steady::now();
    fn();
    return std::chrono::duration<double, std::micro>(Steady::now() - t0).count();
}

// The ratio is measured over baseline, and is printed as 0 when the baseline is 0 so an empty
// baseline never divides by zero; e.g. 120 us against 40 us prints 3.00.
void report(const char *name, double us, double baseUs, const char *goal = "")
{
    std::printf("%-28s median %9.1f us   baseline %9.1f us   ratio %7.2f  %s\n", name, us, baseUs,
        baseUs > 0 ? us / baseUs : 0.0, goal);
}

// Builds one question with four answers, where only the first is correct, bilingual texts as en/np
// objects and one image media entry. n only makes the ids distinct: n = 7 gives q7 and a7-0 to
// a7-3.
QJsonObject question(int n)
{
    QJsonArray answers;
    for (int k = 0; k < 4; ++k)
        answers.append(QJsonObject { { "id", QStringLiteral("a%1-%2").arg(n).arg(k) }, { "is_correct", k == 0 },
            { "answer_text", QJsonObject { { "en", "Option" }, { "np", "विकल्प" } } },
            { "explanation", "Because $x^2$." }, { "media", QJsonValue::Null } });
    return { { "id", QStringLiteral("q%1").arg(n) },
        { "question_text", QJsonObject { { "en", "What is $\\frac{1}{2}$ of 240?" }, { "np", "२४० को आधा कति?" } } },
        { "explanation", "Half." }, { "has_math", true }, { "has_markdown", false },
        { "media", QJsonArray { QJsonObject { { "id", 1 }, { "media_type", "image" }, { "media_path", "q/x.png" } } } },
        { "answers", answers } };
}

// Runs the three in-process measurements against one real store file in a temporary directory,
// which is removed when dir goes out of scope at the end.
void clientSide(int rounds)
{
    QTemporaryDir dir;
    LocalStore store(dir.filePath("store.sqlite"));
    // The store is registered as the process-wide instance only for this function and is unset at
    // its end, before store is destroyed.
    LocalStore::setInstance(&store);
    AttemptStore attempts(&store);
    PracticeSessionStorage sessions(&store);
    AttemptSync sync(&attempts, &sessions, &store);
    sync.setUserFn([] { return QStringLiteral("user"); });
    QuizPreferences prefs(&store);
    QJsonArray list;
    // The list holds rounds + 1 questions so that every one of the rounds picks has a current
    // question, including the pick after the last handleNextQuestion.
    for (int i = 0; i < rounds + 1; ++i)
        list.append(question(i));

    // Pick.
    McqSession session(&attempts, &sessions, &sync, &prefs);
    session.setLessonId("bench");
    session.setRawQuestions(list);
    session.open();
    std::vector<double> pick, copy;
    store.flush(); // what opening the round wrote is on disk before the picks start
    // Snapshot of the write counters; after the loop its transaction count, together with the
    // changed-signal count, decides the "no disk write" verdict.
    const auto before = store.writeStats();
    quint64 changes = 0;
    QObject::connect(&store, &LocalStore::changed, [&] { ++changes; });
    for (int i = 0; i < rounds; ++i) {
        const QString id
            = session.currentQuestion().value("answers").toArray().first().toObject().value("id").toString();
        // Picks the first answer of the current question, which is the correct one. The pick is
        // timed on its own, before the baseline copy and before moving on.
        pick.push_back(timeUs([&] { session.handleSelectAnswer(id); }));
        copy.push_back(timeUs([&] {
            // Baseline: copying the current question object, with the size read so the copy is not
            // optimised away.
            QJsonObject c = session.currentQuestion();
            (void)c.size();
        }));
        // Advancing to the next question is outside both timers.
        session.handleNextQuestion();
    }
    // Any changed signal or any new transaction during the picks fails the check. This loop never
    // processes events, so a timer-driven write can't fire inside it.
    const bool untouched = changes == 0 && store.writeStats().transactions == before.transactions;
    report("pick", medianUs(pick), medianUs(copy), untouched ? "(no disk write during picks)" : "(WROTE DURING PICKS)");
    std::printf("%-28s %s\n", "  goal < 500 us", medianUs(pick) < 500 ? "met" : "MISSED");

    // Storing 50 and 500 attempts.
    for (int size : { 50, 500 }) {
        QList<PendingAttempt> many;
        for (int i = 0; i < size; ++i) {
            PendingAttempt a;
            // Each id is a fixed prefix plus i zero-padded to 12 digits, e.g. i = 7 gives
            // ...b101-000000000007, so every attempt in the batch has distinct ids.
            a.question_id = QStringLiteral("00000000-0000-4000-b101-%1").arg(i, 12, 10, QLatin1Char('0'));
            a.selected_answer_id = QStringLiteral("00000000-0000-4000-c101-%1").arg(i, 12, 10, QLatin1Char('0'));
            a.owner = "user";
            a.seq = i + 1;
            many.append(a);
        }
        std::vector<double> write, serialise;
        // At least 20 repetitions, or rounds / 5 when that is larger: 200 rounds gives 40.
        for (int i = 0; i < std::max(20, rounds / 5); ++i) {
            // The attempts are reset before each timed flush so that every flush has the same list
            // to write.
            attempts.setAttempts(many);
            write.push_back(timeUs([&] { attempts.flushPersistence(); }));
            serialise.push_back(timeUs([&] {
                // Baseline: builds and compactly serialises the same attempts as
                // {"state":{"attempts":[...]}}, without storing them.
                const QByteArray b
                    = QJsonDocument(QJsonObject { { "state", QJsonObject { { "attempts", storedList(many) } } } })
                          .toJson(QJsonDocument::Compact);
                (void)b.size();
            }));
        }
        report(size == 50 ? "store 50 attempts" : "store 500 attempts", medianUs(write), medianUs(serialise));
    }
    store.flush();

    // Normalising 50 questions.
    QJsonArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(question(i));
    // The same 50 questions as compact JSON text, parsed once per round as the baseline.
    const QByteArray text = QJsonDocument(fifty).toJson(QJsonDocument::Compact);
    // Media path resolver for normalizeQuestions: it prefixes the relative path with a fixed local
    // storage URL, so "q/x.png" becomes ".../kor-vana/q/x.png".
    const auto url
        = [](const QString &p) { return QStringLiteral("http://127.0.0.1/storage/v1/object/public/kor-vana/") + p; };
    std::vector<double> norm, parse;
    for (int i = 0; i < rounds; ++i) {
        // The size of the result is read so the call is not discarded.
        norm.push_back(timeUs([&] { (void)normalizeQuestions(fifty, url).size(); }));
        parse.push_back(timeUs([&] { (void)QJsonDocument::fromJson(text).array().size(); }));
    }
    report("normalise 50 questions", medianUs(norm), medianUs(parse));
    LocalStore::setInstance(nullptr);
}

// Measures four RPCs over HTTP against a local service, each as the median of calls requests. If
// the service can't start, the error is printed and the whole section is skipped.
void serviceSide(int calls)
{
    korvana::test::LocalService service;
    QString error;
    if (!service.start(&error)) {
        std::printf("service: %s\n", qPrintable(error));
        return;
    }
    // Fixed learner id, used both in the seeded rows and in the access token.
    const QString user = QStringLiteral("00000000-0000-4000-a000-000000000024");
    // 20,000 attempts spread over the learner's lessons and the past year.
    service.sql(QStringLiteral(
        "insert into practice_attempt (user_id, question_id, selected_answer_id, is_correct, time_seconds, "
        "attempt_type, "
        "created_at) select '%1', q.id, null, (g % 3) <> 0, 10, 'standard', now() - (g || ' minutes')::interval - "
        "interval '2 days' from generate_series(1, 20000) g join lateral (select id from question where lesson_id in "
        "(9101, 9102) order by id offset (g % 160) limit 1) q on true")
                    .arg(user));
    // Derives per-question counters from the seeded attempts: count(*) gives answer_count and the
    // filtered count gives correct_count. "on conflict do nothing" keeps any progress row already
    // there.
    service.sql(QStringLiteral("insert into user_question_progress (user_id, question_id, answer_count, correct_count) "
                               "select user_id, question_id, count(*), count(*) filter (where is_correct) from "
                               "practice_attempt where user_id = '%1' group by 1, 2 on conflict do nothing")
                    .arg(user));
    // Bearer token for that learner; the same headers go with every request below.
    const std::string auth = "Bearer " + service.accessToken(user, "practice.enrolled@korvana.local").toStdString();
    const std::map<std::string, std::string> headers { { "apikey", service.anonKey().toStdString() },
        { "Authorization", auth }, { "Content-Type", "application/json" } };
    korvana::test::RawHttp http(service.port());
    // Times calls POSTs of one body and returns their median. A status of 300 or more is printed
    // and ends the series early, so the median then covers only the requests up to and including
    // the failing one.
    auto call = [&](const std::string &path, const std::string &body) {
        std::vector<double> us;
        for (int i = 0; i < calls; ++i) {
            int status = 0;
            us.push_back(timeUs([&] { status = http.request("POST", path, body, headers).status; }));
            if (status >= 300) {
                std::printf("  %s answered %d\n", path.c_str(), status);
                break;
            }
        }
        return medianUs(us);
    };
    // Baseline for all three service rows.
    const double base = call("/rest/v1/rpc/get_resolved_settings", R"({"p_platform":"web","p_app_version":"0.0.0"})");
    const double questions = call("/rest/v1/rpc/get_questions_by_lesson_v4",
        R"({"p_lesson_id":9101,"p_source":"all","p_limit":50,"p_offset":0,"p_is_past_question":false})");
    const double stats = call("/rest/v1/rpc/get_lesson_stats_v3", R"({"p_lesson_id":9101,"p_is_past_question":false})");
    // Distinct batches (identical ones would be recorded once).
    std::vector<double> submit;
    // Each batch sets time_seconds to the round number i, which makes every batch distinct.
    for (int i = 0; i < calls; ++i) {
        QJsonArray batch;
        for (int k = 0; k < 50; ++k)
            batch.append(QJsonObject {
                { "question_id", QStringLiteral("00000000-0000-4000-b101-%1").arg(k + 1, 12, 10, QLatin1Char('0')) },
                { "selected_answer_id",
                    QStringLiteral("00000000-0000-4000-c101-%1").arg((k + 1) * 10 + 1, 12, 10, QLatin1Char('0')) },
                { "is_correct", true }, { "time_seconds", i }, { "attempt_type", "standard" } });
        // Body is {"p_attempts":[50 attempts]}; it is built outside the timer.
        const std::string body
            = QJsonDocument(QJsonObject { { "p_attempts", batch } }).toJson(QJsonDocument::Compact).toStdString();
        submit.push_back(
            timeUs([&] { http.request("POST", "/rest/v1/rpc/submit_bulk_practice_attempts", body, headers); }));
    }
    const double sub = medianUs(submit);
    // The goals are compared in microseconds: 30000 us is 30 ms.
    report("questions (50 of 120)", questions, base, questions < 30000 ? "goal < 30 ms: met" : "goal < 30 ms: MISSED");
    report("lesson statistics", stats, base, stats < 30000 ? "goal < 30 ms: met" : "goal < 30 ms: MISSED");
    report("submit 50 attempts", sub, base, sub < 30000 ? "goal < 30 ms: met" : "goal < 30 ms: MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Client rounds default to 200 and are never fewer than 20. atoi gives 0 for a non-number,
    // which is then raised to 20.
    const int rounds = argc > 1 ? std::max(20, atoi(argv[1])) : 200;
    clientSide(rounds);
    // Service calls are a third of the rounds, at least 20; 200 rounds gives 66.
    serviceSide(std::max(20, rounds / 3));
    return 0;
}
