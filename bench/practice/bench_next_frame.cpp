// "Next" to the next question's first frame: the quiz view over the program's own objects, with maths in
// the stems and options, after one pass has drawn every formula (the common case: a formula seen before
// comes from the cache). Measured from the call to the frame that shows the new question, against the
// same window redrawing one small rectangle, in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/bin/korvana_bench_next_frame [rounds, default 3]
//   xvfb-run -a -s '-screen 0 1280x800x24' build/bin/korvana_bench_next_frame
//
// Goal: Next within one 16 ms frame.
#include "AppServices.h"
#include "McqSession.h"
#include "korvana/qmlplugins.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdio>

using namespace korvana;

namespace {

constexpr int kQuestions = 20;

// Stems and options as the service sends them: Nepali and English text around inline and display TeX.
QJsonArray questionSet()
{
    QJsonArray out;
    for (int i = 0; i < kQuestions; ++i) {
        const QString n = QString::number(i + 2);
        QJsonArray answers;
        for (int a = 0; a < 4; ++a) {
            const QString v = QString::number((i + 2) * (a + 3));
            answers.append(QJsonObject { { "id", QStringLiteral("q%1-%2").arg(i).arg(a) },
                { "answer_text", QStringLiteral("$\\frac{%1}{%2}$ रु. %1").arg(v, n) }, { "is_correct", a == 0 },
                { "explanation", QStringLiteral("$%1 \\times %2 = %3$ भएकाले।").arg(n, v).arg(v.toInt() * n.toInt()) },
                { "media", QJsonValue::Null } });
        }
        const QString stem = QStringLiteral(
            "पसलले $\\text{मूल्य} = \\frac{\\text{लागत}}{%1} + %2$ अनुसार बेच्छ। लागत रु. २४० भए मूल्य कति हुन्छ? "
            "If $x^%1 + %2x = \\sqrt{%3}$, which value fits?")
                                 .arg(n, QString::number(i * 7 + 1), QString::number(i * 11 + 5));
        out.append(QJsonObject { { "id", QStringLiteral("q%1").arg(i) }, { "question_text", stem },
            { "explanation", QStringLiteral("$\\sum_{k=1}^{%1} k = %2$").arg(n).arg((i + 2) * (i + 3) / 2) },
            { "has_math", true }, { "has_markdown", false }, { "raw_citation", QJsonValue::Null },
            { "media", QJsonValue::Null }, { "answers", answers } });
    }
    return out;
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0; // the interface thread's own work; the rest is waiting (other load, the frame timer)
};

// From `action` to the first frame swapped after it.
Timing toNextFrame(QQuickWindow *window, const std::function<void()> &action)
{
    bool swapped = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    action();
    while (!swapped && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const Timing out { double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpu };
    QObject::disconnect(c);
    return out;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")
        && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir device;
    qputenv("XDG_DATA_HOME", QFile::encodeName(device.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(device.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(device.filePath(QStringLiteral("cache"))));
    qputenv("KORVANA_SECRET_STORE", "file");
    // No service: the view draws what the session holds, and nothing here waits on the network.
    qputenv("KORVANA_BACKEND_URL", "http://127.0.0.1:9");
    qputenv("KORVANA_BACKEND_ANON_KEY", "bench");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;

    app::AppServices::Options options;
    options.checkForUpdates = false;
    app::AppServices services(options);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Korvana.Style
        import Korvana.Practice
        Window {
            id: win
            required property McqSession session
            property alias marker: marker
            width: 1100; height: 760; visible: true
            color: Tokens.background
            QuizView { anchors.fill: parent; session: win.session; language: "np" }
            Rectangle { id: marker; width: 8; height: 8; color: "red" }
        })",
        QUrl(QStringLiteral("qrc:/bench/NextFrame.qml")));

    QList<double> next, baseline, nextCpu, baselineCpu;
    for (int r = 0; r < rounds + 1; ++r) {
        // Round 0 draws every formula once; the rounds after it are measured.
        practice::McqSession session;
        session.setLessonId(QStringLiteral("bench-%1").arg(r));
        session.setRawQuestions(questionSet());
        session.open();
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({ { QStringLiteral("session"), QVariant::fromValue(&session) } }));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window) {
            std::fprintf(stderr, "the quiz view did not load: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the window was not shown\n");
            return 1;
        }
        settle(300);
        QObject *marker = qvariant_cast<QObject *>(window->property("marker"));
        for (int i = 0; i + 1 < session.total(); ++i) {
            const QJsonArray answers = session.currentQuestion().value(QStringLiteral("answers")).toArray();
            session.handleSelectAnswer(answers.at(0).toObject().value(QStringLiteral("id")).toString());
            settle(60);
            const Timing n = toNextFrame(window, [&] { session.handleNextQuestion(); });
            settle(60);
            const Timing b = toNextFrame(
                window, [&] { marker->setProperty("color", i % 2 ? QColor(Qt::red) : QColor(Qt::blue)); });
            settle(30);
            if (r > 0) {
                next << n.wallMs;
                baseline << b.wallMs;
                nextCpu << n.cpuMs;
                baselineCpu << b.cpuMs;
            }
        }
        session.flush();
    }

    const double worst = next.isEmpty() ? 0 : *std::max_element(next.begin(), next.end());
    const double nm = median(next);
    const double bm = median(baseline);
    std::printf("Next to the next question's first frame (platform %s, %lld presses, cached maths)\n",
        qPrintable(QGuiApplication::platformName()), qint64(next.size()));
    std::printf("%-34s %10s %10s %14s\n", "", "median ms", "worst ms", "thread CPU ms");
    std::printf("%-34s %10.2f %10.2f %14.2f\n", "Next -> frame", nm, worst, median(nextCpu));
    std::printf("%-34s %10.2f %10.2f %14.2f\n", "baseline: one rectangle -> frame", bm,
        baseline.isEmpty() ? 0 : *std::max_element(baseline.begin(), baseline.end()), median(baselineCpu));
    std::printf("ratio to baseline (median): %.2f; goal: Next within one 16 ms frame: %s\n", bm > 0 ? nm / bm : 0,
        nm <= 16.0 ? "met" : "missed");
    return 0;
}
