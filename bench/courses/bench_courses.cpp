// Course content work on the interface thread, each against the goal of 5 ms, with a baseline from
// the same run: reading the tree's JSON text (what the client does with every answer anyway). Counters
// `x_baseline` give each case as a multiple of that baseline.
//   bench_courses --benchmark_counters_tabular=true
#include "Hierarchy.h"
#include "NoteNavigation.h"
#include "QueryClient.h"
#include "Subjective.h"
#include "SubjectiveListLogic.h"
#include "SubjectiveViewerLogic.h"

#include <QCoreApplication>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace korvana::courses::content;

namespace {

// 10 books × 10 chapters × 5 topics × 9 lessons and the grouping nodes: 5,000 nodes.
QJsonArray bigCourse()
{
    QJsonArray books;
    // next numbers the nodes of every level in creation order, so a topic's lessons take smaller
    // ids than the topic. lesson counts lessons across the whole course and gives resource ids
    // from 100000.
    int next = 1, lesson = 0;
    for (int b = 0; b < 10; ++b) {
        QJsonArray chapters;
        for (int c = 0; c < 10; ++c) {
            QJsonArray topics;
            for (int t = 0; t < 5; ++t) {
                QJsonArray lessons;
                // With 10 books, 100 chapters and 500 topics, the cap of 4390 lessons makes
                // exactly 5000 nodes. 487 topics get nine lessons, the next gets seven and the
                // last twelve get none.
                for (int l = 0; l < 9 && lesson < 4390; ++l, ++lesson) {
                    // Ids are strings, and the resource id 100000 + lesson matches the keys that
                    // perLessonCounts uses.
                    lessons << QJsonObject { { "id", QString::number(next++) }, { "type", "LESSON" },
                        { "title", QJsonObject { { "en", "Lesson" }, { "np", "पाठ" } } }, { "is_accessible", true },
                        { "resource", QJsonObject { { "id", QString::number(100000 + lesson) } } } };
                }
                topics << QJsonObject { { "id", QString::number(next++) }, { "type", "TOPIC" },
                    { "children", lessons } };
            }
            chapters << QJsonObject { { "id", QString::number(next++) }, { "type", "CHAPTER" },
                { "children", topics } };
        }
        books << QJsonObject { { "id", QString::number(next++) }, { "type", "BOOK" }, { "children", chapters } };
    }
    return books;
}

QJsonObject perLessonCounts()
{
    QJsonObject out;
    // Only every third lesson gets an entry, 1464 in all, with a count of l mod 17. Lesson 18 gets
    // 1, lesson 36 gets 2 and lesson 51 gets 0; the other lessons have no key.
    for (int l = 0; l < 4390; l += 3)
        out.insert(QString::number(100000 + l), l % 17);
    return out;
}

QJsonArray subjectiveQuestions(int n)
{
    QJsonArray out;
    const char *tags[] = { "History", "Geography", "Economy", "Law", "Governance" };
    for (int i = 1; i <= n; ++i) {
        QJsonArray links;
        // Every seventh question links to the next two ids. For example, 497 links to 498 and 499.
        if (i % 7 == 0)
            links << i + 1 << i + 2;
        // The two tags are i mod 5 and 3i mod 5, which fall on the same tag when i is a multiple
        // of 5. Because 37 shares no factor with 500, the sorting values under lesson "7" give the
        // 500 questions 500 different positions from 0 to 499; for example, i = 14 gets 518 mod
        // 500 = 18.
        out << QJsonObject { { "id", i }, { "macro_tags", QJsonArray { tags[i % 5], tags[(i * 3) % 5] } },
            { "linked_question_ids", links }, { "lesson_sorting", QJsonObject { { "7", (i * 37) % n } } },
            { "source_type", i % 3 == 0 ? "PAST_EXAM" : "NORMAL" }, { "source_name", "PSC 2080" },
            { "is_free", i % 4 != 0 }, { "has_answer", i % 2 == 0 }, { "marks", 10 }, { "marks_breakdown", "5+5" },
            { "has_math", i % 10 == 0 },
            { "question_text",
                QJsonObject {
                    { "en", QStringLiteral("Discuss the **role** of institution %1 in federal Nepal.").arg(i) },
                    { "np", QStringLiteral("संस्था %1 को भूमिका चर्चा गर्नुहोस्।").arg(i) } } } };
    }
    return out;
}

// One block of quote, list, table and paragraph is added per pass until the text reaches 20,000
// characters, so the result ends slightly past that length.
QString answer20k()
{
    QString s;
    int i = 0;
    while (s.size() < 20'000) {
        s += QStringLiteral("> A quoted line %1 with **bold** and *it*\\n").arg(i);
        s += QStringLiteral("- item %1\n- item with $x^%1$\n\n").arg(i);
        s += QStringLiteral("| A | B |\n|---|---|\n| %1 | *two* |\n").arg(i);
        s += QStringLiteral("Plain paragraph %1 with \\\"quotes\\\" and a break\nnext line.\n\n").arg(i++);
    }
    return s;
}

// The tree is built on the first call and reused by every later case, so no timing includes
// building it.
const QJsonArray &course()
{
    static const QJsonArray c = bigCourse();
    return c;
}

// Only the baseline case sets this. A case that runs before it, or without it because of a filter,
// reports no x_baseline.
double g_baselineNs = 0;

// For example, 2 ms against a 0.5 ms baseline gives x_baseline 4.
void report(benchmark::State &state, double nsPerIteration)
{
    state.counters["ms"] = nsPerIteration / 1e6;
    state.counters["goal_ms"] = 5;
    if (g_baselineNs > 0)
        state.counters["x_baseline"] = nsPerIteration / g_baselineNs;
}

// Only f is timed, with steady_clock around each call, and the sum is divided by the iterations.
// For example, 1000 iterations totalling 3e9 ns give 3e6 ns, which reports as 3 ms.
template<typename F> double timeIt(benchmark::State &state, F &&f)
{
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / double(state.iterations());
}

} // namespace

static void BM_Baseline_ParseTreeJson(benchmark::State &state)
{
    // The compact text is made outside the timing, so only fromJson is measured.
    const QByteArray text = QJsonDocument(course()).toJson(QJsonDocument::Compact);
    g_baselineNs = timeIt(state, [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(text)); });
    report(state, g_baselineNs);
}
BENCHMARK(BM_Baseline_ParseTreeJson)->Unit(benchmark::kMillisecond);

static void BM_RollUps5000(benchmark::State &state)
{
    const QJsonObject counts = perLessonCounts();
    // The counts object is built once, so each iteration times only the roll-up over the whole
    // tree.
    report(state, timeIt(state, [&] { benchmark::DoNotOptimize(computeNodeCounts(course(), counts)); }));
}
BENCHMARK(BM_RollUps5000)->Unit(benchmark::kMillisecond);

// Every chapter's rows, the sequence and the map of the whole course.
static void BM_RowBuilding5000(benchmark::State &state)
{
    report(state, timeIt(state, [&] {
        int rows = 0;
        // Row counts are summed, so every result is used and the work cannot be optimised away.
        for (const QJsonObject &module : moduleSequence(course()))
            rows += int(flattenModuleNode(module).size());
        rows += int(courseMapRows(course()).size());
        benchmark::DoNotOptimize(rows);
    }));
}
BENCHMARK(BM_RowBuilding5000)->Unit(benchmark::kMillisecond);

static void BM_Grouping500(benchmark::State &state)
{
    const QJsonArray qs = subjectiveQuestions(500);
    // "7" is the lesson key that each question's lesson_sorting carries.
    report(state, timeIt(state, [&] { benchmark::DoNotOptimize(buildGroupedNodes(qs, QStringLiteral("7"))); }));
}
BENCHMARK(BM_Grouping500)->Unit(benchmark::kMillisecond);

static void BM_Convert20k(benchmark::State &state)
{
    const QString text = answer20k();
    report(state, timeIt(state, [&] { benchmark::DoNotOptimize(convertSubjectiveText(text)); }));
    // The text's length in characters is reported next to its time.
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_Convert20k)->Unit(benchmark::kMillisecond);

// The viewer's whole page for a 20 KB answer: question card, answer label and the converted answer.
static void BM_AnswerPage20k(benchmark::State &state)
{
    const QJsonObject detail { { "id", 1 }, { "question_text", QJsonObject { { "en", "Discuss federalism." } } },
        { "marks", 10 }, { "marks_breakdown", "5+5" }, { "source_name", "PSC 2080" },
        { "answer_content", QJsonObject { { "en", answer20k() } } } };
    report(state, timeIt(state, [&] { benchmark::DoNotOptimize(subjectiveAnswerHtml(detail, 3, "en")); }));
}
BENCHMARK(BM_AnswerPage20k)->Unit(benchmark::kMillisecond);

// What the list screen draws from 500 cached questions with their reading progress: chips, sections,
// groups and every card with its tags.
static void BM_ListScreen500(benchmark::State &state)
{
    const QJsonArray qs = subjectiveQuestions(500);
    QJsonArray ids;
    QJsonObject progress;
    for (int i = 1; i <= 500; ++i) {
        ids << i;
        // Every third question gets progress, 166 entries in all, with is_read set and i seconds
        // of reading time.
        if (i % 3 == 0)
            progress.insert(
                QString::number(i), QJsonObject { { "is_read", true }, { "total_reading_time_seconds", i } });
    }
    // The shared cache is seeded before the list is set up, and the course and lesson ids in the
    // keys are the ones set on the list below.
    korvana::queryClient().setQueryData(QJsonArray { "subjective-questions", "1", "7" }, qs);
    korvana::queryClient().setQueryData(QJsonArray { "subjective-reading-progress", ids }, progress);
    SubjectiveListLogic list;
    list.setLanguage("en");
    list.setCourseId("1");
    list.setLessonId("7");
    report(state, timeIt(state, [&] {
        benchmark::DoNotOptimize(list.chips());
        benchmark::DoNotOptimize(list.rows());
        benchmark::DoNotOptimize(list.readingTime());
    }));
}
BENCHMARK(BM_ListScreen500)->Unit(benchmark::kMillisecond);

// The viewer's question list over the same 500 questions: grouped, flattened, every entry's text
// converted and stripped, with title and neighbours.
static void BM_ViewerList500(benchmark::State &state)
{
    korvana::queryClient().setQueryData(QJsonArray { "subjective-questions", "1", "7" }, subjectiveQuestions(500));
    SubjectiveViewerLogic viewer;
    // The recorder is a lambda that takes the four arguments and does nothing.
    viewer.setRecorder([](const QString &, const QString &, const QString &, qint64) {});
    viewer.setAppLanguage("en");
    viewer.setCourseId("1");
    viewer.setLessonId("7");
    viewer.setQuestionId("250");
    report(state, timeIt(state, [&] {
        // Each iteration switches the filter to NORMAL and back to ALL before reading the entries,
        // so every pass goes through a filter change.
        viewer.setActiveFilter("NORMAL");
        viewer.setActiveFilter("ALL");
        benchmark::DoNotOptimize(viewer.entries());
        benchmark::DoNotOptimize(viewer.title());
    }));
}
BENCHMARK(BM_ViewerList500)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The screens' logic holds cached queries, which want an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
