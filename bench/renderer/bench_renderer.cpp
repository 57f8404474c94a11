// Renderer benchmarks: MathJax conversion in the client's engine (cold and warm, with the same
// bundle under Node.js side by side), the drawn-formula cache, text parsing, the note page build,
// the engine's memory and how long the interface thread can stall while a question's formulas
// are converted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <ctime>

#include "MarkdownDocument.h"
#include "MathEngine.h"
#include "MathJaxRunner.h"
#include "NotePage.h"
#include "TextTransforms.h"

using namespace korvana::practice;

namespace {

// Loads formulas.json once per process, as a function-local static, and normalises each entry for
// MathJax. Every benchmark then walks the same list in the same order.
QStringList formulas()
{
    static const QStringList list = [] {
        QFile f(QStringLiteral(KORVANA_BENCH_DIR "/formulas.json"));
        f.open(QIODevice::ReadOnly);
        QStringList out;
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
            out << normalizeLatexForMathJax(v.toString());
        return out;
    }();
    return list;
}

// Nearest-rank quantile on a sorted copy: index floor(q * n), clamped to n - 1. For example, 50
// samples with q = 0.95 give index 47; an empty list gives 0.
double quantile(QList<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(std::min<qsizetype>(v.size() - 1, qsizetype(q * v.size())));
}

// Resident set size in MB, read from the VmRSS line of /proc/self/status. That line is in kB,
// hence the division by 1024. Returns 0 when no such line is found.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Runs the event loop in slices of up to 5 ms until done() holds or the timeout passes. It returns
// silently on timeout, so callers just see whatever state was reached.
void waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Cold: a fresh engine converts each formula once. Reports engine load, per-formula median/p95
// and the memory the engine added.
void BM_MathJaxCold(benchmark::State &state)
{
    QList<double> times;
    double loadMs = 0, memory = 0;
    for (auto _ : state) {
        // Memory is sampled before the runner exists, so engine_MB covers loading plus all
        // conversions.
        const double before = rssMb();
        QElapsedTimer t;
        t.start();
        MathJaxRunner runner;
        runner.load();
        // load_ms covers constructing and loading the runner.
        loadMs = t.nsecsElapsed() / 1e6;
        for (const QString &tex : formulas()) {
            t.restart();
            // DoNotOptimize keeps the conversion result so the call is not elided.
            benchmark::DoNotOptimize(runner.convert(tex));
            times << t.nsecsElapsed() / 1e6;
        }
        memory = rssMb() - before;
    }
    state.counters["load_ms"] = loadMs;
    state.counters["median_ms"] = quantile(times, 0.5);
    state.counters["p95_ms"] = quantile(times, 0.95);
    state.counters["engine_MB"] = memory;
}
// One iteration, since each runner is cold only once.
BENCHMARK(BM_MathJaxCold)->Unit(benchmark::kMillisecond)->Iterations(1);

MathJaxRunner &warmRunner()
{
    // Created once and never deleted, then run through three full passes of the list before any
    // timing, so warm samples skip first-use costs.
    static MathJaxRunner *runner = [] {
        auto *r = new MathJaxRunner;
        r->load();
        for (int i = 0; i < 3; ++i)
            for (const QString &tex : formulas())
                r->convert(tex);
        return r;
    }();
    return *runner;
}

// Warm samples live in statics so BM_NodeSideBySide, registered after BM_MathJaxWarm, can compare
// against them. Without a warm run its client values are 0.
QList<double> &warmTimes()
{
    static QList<double> times;
    return times;
}

QList<double> &warmCpuTimes()
{
    static QList<double> times;
    return times;
}

// CPU time used by the calling thread only, in ms. Time spent blocked or in other threads doesn't
// count, so wall time minus this shows waiting.
double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Warm: the same 50 formulas again and again in a warmed-up engine.
void BM_MathJaxWarm(benchmark::State &state)
{
    MathJaxRunner &runner = warmRunner();
    QList<double> &times = warmTimes();
    for (auto _ : state) {
        for (const QString &tex : formulas()) {
            QElapsedTimer t;
            t.start();
            // Wall and thread CPU time are taken around the same conversion.
            const double cpu = threadCpuMs();
            benchmark::DoNotOptimize(runner.convert(tex));
            warmCpuTimes() << threadCpuMs() - cpu;
            times << t.nsecsElapsed() / 1e6;
        }
    }
    state.counters["median_ms"] = quantile(times, 0.5);
    state.counters["p95_ms"] = quantile(times, 0.95);
    state.counters["cpu_median_ms"] = quantile(warmCpuTimes(), 0.5);
    state.counters["cpu_p95_ms"] = quantile(warmCpuTimes(), 0.95);
}
// Ten passes over the whole formula list, all pooled into the same sample lists.
BENCHMARK(BM_MathJaxWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same bundle under Node.js on this machine, and the client's warm median relative to it.
void BM_NodeSideBySide(benchmark::State &state)
{
    QJsonObject node;
    for (auto _ : state) {
        // Runs node with the bench script, the MathJax bundle, the formula file and "10" as
        // arguments, waiting up to 120 s; its stdout is parsed as one JSON object.
        QProcess p;
        p.start(QStringLiteral("node"),
            { QStringLiteral(KORVANA_BENCH_DIR "/node_bench.mjs"), QStringLiteral(KORVANA_MATHJAX_BUNDLE),
                QStringLiteral(KORVANA_BENCH_DIR "/formulas.json"), QStringLiteral("10") });
        p.waitForFinished(120000);
        // If node is missing, times out or prints no JSON, the object is empty and every node
        // counter reads 0. The ratios then report 0 instead of dividing by zero.
        node = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    const double nodeWarm = node.value("warm").toObject().value("median").toDouble();
    const double ours = quantile(warmTimes(), 0.5);
    state.counters["node_load_ms"] = node.value("load_ms").toDouble();
    state.counters["node_cold_median_ms"] = node.value("cold").toObject().value("median").toDouble();
    state.counters["node_warm_median_ms"] = nodeWarm;
    state.counters["node_warm_p95_ms"] = node.value("warm").toObject().value("p95").toDouble();
    state.counters["node_MB"] = node.value("rss_mb").toDouble();
    state.counters["client_warm_median_ms"] = ours;
    state.counters["warm_ratio_vs_node"] = nodeWarm > 0 ? ours / nodeWarm : 0; // goal: <= 3
    const double nodeCpu = node.value("warm_cpu").toObject().value("median").toDouble();
    state.counters["node_warm_cpu_median_ms"] = nodeCpu;
    // Compares this thread's warm CPU median with the script's warm_cpu median.
    state.counters["warm_cpu_ratio_vs_node"] = nodeCpu > 0 ? quantile(warmCpuTimes(), 0.5) / nodeCpu : 0;
}
BENCHMARK(BM_NodeSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);

// A drawn formula from the cache (goal: under 50 µs).
void BM_DrawnCacheHit(benchmark::State &state)
{
    // The first call asks for the formula. Polling until a value comes back means the timed loop
    // measures only lookups that already hold a result for this tex, size 17 and colour.
    MathEngine &engine = MathEngine::instance();
    const QString tex = formulas().at(2);
    engine.drawn(tex, 17, Qt::black);
    waitFor([&] { return engine.drawn(tex, 17, Qt::black).has_value(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.drawn(tex, 17, Qt::black));
}
BENCHMARK(BM_DrawnCacheHit)->Unit(benchmark::kMicrosecond);

// Builds a stem of exactly 2048 characters: a heading numbered by variant, then a table, bullets
// and display-formula block repeated until long enough. left() then truncates it, so the tail may
// cut a block midway.
QString stem2k(int variant)
{
    QString s = QStringLiteral("### प्रश्न %1\n\nA shopkeeper sells an article for Rs. 1,200 and gains $20\\%$. "
                               "Find the cost price $CP$ if $SP = CP \\times \\frac{100 + g}{100}$.\n\n")
                    .arg(variant);
    while (s.size() < 2048)
        s += QStringLiteral("| Item | Price | Gain |\n|:--|--:|--:|\n| Pen | 20 | $5\\%$ |\n\n"
                            "- एउटा वर्गको क्षेत्रफल $A = a^2$ हुन्छ।\n- **Bold** and *italic* with `code`.\n\n"
                            "$$\nx = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}\n$$\n\n");
    return s.left(2048);
}

// Pre-processing and markdown parsing of a 2 KB stem (uncached inputs).
void BM_ParseMarkdownStem(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToBlocks(preProcessMarkdown(stem2k(i++))));
}
BENCHMARK(BM_ParseMarkdownStem)->Unit(benchmark::kMicrosecond);

// Segment/token parsing of a 2 KB maths stem (uncached).
void BM_ParseContentStem(benchmark::State &state)
{
    // Puts the display formulas on one line (" $$" and "$$ " in place of the newlines), so
    // parseContent meets them within the text.
    const QString stem = stem2k(0)
                             .replace(QStringLiteral("\n\n$$\n"), QStringLiteral(" $$"))
                             .replace(QStringLiteral("\n$$"), QStringLiteral("$$ "));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseContent(stem));
}
BENCHMARK(BM_ParseContentStem)->Unit(benchmark::kMicrosecond);

// Building a note page document (head and final HTML) for a 20 KB note.
void BM_NotePageBuild(benchmark::State &state)
{
    // Repeats a heading, a comment, a paragraph with inline maths and a display maths span until
    // the note reaches 20,000 characters.
    QString note;
    while (note.size() < 20000)
        note += QStringLiteral("<h2 class=\"note-h2\">Part</h2><!-- c --><p class=\"note-paragraph\">Text with "
                               "<span class=\"math-inline\" data-math=\"a^2\"></span> and more text.</p>\n\n\n"
                               "<span class=\"math-display\" data-math=\"\\frac{1}{2}\"></span>\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            korvana::courses::buildFinalHtml(note, korvana::courses::buildHeadContent("sepia", 1.2, 64)));
}
BENCHMARK(BM_NotePageBuild)->Unit(benchmark::kMicrosecond);

// Opening a question with three formulas while the interface thread ticks every millisecond:
// the longest gap between ticks is the longest the interface could have been blocked.
void BM_QuestionOpenStall(benchmark::State &state)
{
    // The worst gap is taken over all iterations, but ask_ms and drawn_after_ms come from the last
    // iteration only.
    double worstGap = 0, askMs = 0, readyMs = 0;
    int round = 0;
    for (auto _ : state) {
        MathEngine &engine = MathEngine::instance();
        // The round number is put into each formula, so every iteration asks for formulas not
        // drawn before.
        const QStringList three = { QStringLiteral("a^2 + b^2 = c^%1").arg(round),
            QStringLiteral("\\frac{%1}{x+1}").arg(round), QStringLiteral("\\sqrt{%1 + y}").arg(round) };
        ++round;
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        double gap = 0;
        QTimer ticker;
        // A 1 ms timer on this thread only fires when the thread is back in the event loop. So the
        // largest interval between its callbacks bounds how long the thread was busy.
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, (now - last) / 1e6);
            last = now;
        });
        ticker.start();
        QElapsedTimer ask;
        ask.start();
        for (const QString &tex : three)
            engine.drawn(tex, 17, Qt::black);
        // askMs is the time the three requests take to return, before their results need to be
        // ready.
        askMs = ask.nsecsElapsed() / 1e6;
        waitFor([&] {
            return std::all_of(three.begin(), three.end(),
                [&](const QString &tex) { return engine.drawn(tex, 17, Qt::black).has_value(); });
        });
        // readyMs counts from a clock started before the requests, so it includes askMs.
        readyMs = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        worstGap = std::max(worstGap, gap);
    }
    state.counters["ask_ms"] = askMs;
    state.counters["drawn_after_ms"] = readyMs;
    state.counters["worst_ui_gap_ms"] = worstGap;
}
BENCHMARK(BM_QuestionOpenStall)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform when none is set, so the benchmarks run without a
    // display; a platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QGuiApplication is created before any benchmark runs, because the timers and waitFor's
    // event processing need it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
