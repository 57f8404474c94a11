// The practice screens in a real window (Xvfb) over the program's own objects (AppServices), against
// the local service: a newcomer signs in through the account chooser, sees the set-up ("Free" 10 "of
// 120", the quota panel, at most 10), chooses Nepali, plays the round from the keyboard with one wrong
// pick, finishes with one submission found in the database, and sees the new figures. Screenshots of
// each step are kept under test-artifacts/practice.
//
// Then the attempts' way to the database when things go wrong, each in a child process of this program
// on its own device folder: killed 300 ms after the last pick, and killed with the submission in flight
// (held by a table lock in the database); restarted, a new round sends what was left, exactly once.
// And two accounts on one device: A's attempts are not sent while B is signed in and go as A's later.
#include "AppServices.h"
#include "AttemptStore.h"
#include "AttemptSync.h"
#include "AuthProvider.h"
#include "LocalService.h"
#include "McqSession.h"
#include "ProgramSignIn.h"
#include "QueryClient.h"
#include "QuestionQueries.h"
#include "FrameRoot.h"
#include "SupabaseClient.h"
#include "korvana/qmlplugins.h"

#include <QGuiApplication>
#include <functional>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

namespace {

const QString kNewcomerEmail = QStringLiteral("practice.newcomer@korvana.local");
const QString kNewcomerId = QStringLiteral("00000000-0000-4000-a000-000000000021");
const QString kEnrolledEmail = QStringLiteral("practice.enrolled@korvana.local");
const QString kEnrolledId = QStringLiteral("00000000-0000-4000-a000-000000000024");
const QString kReturningEmail = QStringLiteral("returning.student@korvana.local");
const QString kReturningId = QStringLiteral("00000000-0000-4000-a000-000000000022");

void useDevice(const QString &dir, const QString &baseUrl, const QString &anonKey)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
    qputenv("KORVANA_SECRET_STORE", "file");
    qputenv("KORVANA_BACKEND_URL", baseUrl.toUtf8());
    qputenv("KORVANA_BACKEND_ANON_KEY", anonKey.toUtf8());
}

QString artifacts()
{
    const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/practice");
    QDir().mkpath(dir);
    return dir;
}

// A child's work on its device: pick `picks` answers of lesson 9102 as the enrolled learner, then
// "kill" (wait to be killed), "inflight" (finish, and wait to be killed during the submission), or
// "newround" (open a new round and wait until the outbox is sent).
int runChild(const QStringList &args)
{
    const QString mode = args.value(0);
    const QString dir = args.value(1);
    useDevice(dir, args.value(2), args.value(3));
    const int picks = args.value(4).toInt();
    app::AppServices::Options options;
    options.checkForUpdates = false;
    app::AppServices services(options);
    if (!QTest::qWaitFor([&] { return !services.session().isLoading(); }, 15000))
        return 3;
    if (services.session().userId().isEmpty()) {
        QString error;
        if (!signInWithChooser(kEnrolledEmail, &error)) {
            fprintf(stderr, "sign-in: %s\n", qPrintable(error));
            return 4;
        }
    }
    practice::McqSession session;
    session.setLessonId(QStringLiteral("9102"));
    if (mode == QLatin1String("newround")) {
        session.open();
        const bool sent = QTest::qWaitFor([] { return practice::AttemptSync::instance().outboxCount() == 0; }, 20000);
        printf("outbox %s\n", sent ? "sent" : "left");
        fflush(stdout);
        return sent ? 0 : 5;
    }
    practice::QuestionVariables v;
    v.lessonId = QStringLiteral("9102");
    v.limit = picks;
    const QJsonValue list = QCoro::waitFor(queryClient().fetchQuery(practice::questionsQuery(v)));
    session.setRawQuestions(list.toArray());
    session.open();
    for (int i = 0; i < picks; ++i) {
        const QJsonArray answers = session.currentQuestion().value("answers").toArray();
        session.handleSelectAnswer(answers.at(i % answers.size()).toObject().value("id").toString());
        if (i + 1 < picks)
            session.handleNextQuestion();
    }
    printf("picked %d\n", picks);
    fflush(stdout);
    if (mode == QLatin1String("inflight")) {
        QTest::qWait(400); // the pending writes reach the device first, as after any pick
        session.handleFinishQuiz();
        printf("submitting\n");
        fflush(stdout);
    }
    QTest::qWait(120000);
    return 0;
}

} // namespace

class PracticeScreensTest : public QObject {
    Q_OBJECT

    LocalService m_service;

    QString sql(const QString &s) { return QString::fromUtf8(m_service.sql(s)).trimmed(); }

    QImage shot(QQuickWindow *window, const QString &name)
    {
        QTest::qWait(600);
        const QImage image = window->grabWindow();
        const QString path = artifacts() + "/" + name + ".png";
        image.save(path);
        qInfo("screenshot: %s", qPrintable(path));
        return image;
    }

    // Items by object name, through the visual tree (Repeater delegates are not QObject children).
    static QObject *find(QObject *root, const QString &name)
    {
        QQuickItem *item = qobject_cast<QQuickItem *>(root);
        if (auto *w = qobject_cast<QQuickWindow *>(root))
            item = w->contentItem();
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *c : item->childItems())
            if (QObject *hit = find(c, name))
                return hit;
        for (QObject *c : item->children())
            if (c->objectName() == name)
                return c;
        return nullptr;
    }
    static practice::McqSession *findSession(QQuickWindow *w)
    {
        QObject *screen = find(w, QStringLiteral("mcqSessionScreen"));
        return screen ? screen->findChild<practice::McqSession *>() : nullptr;
    }

    void key(QQuickWindow *w, int k, const QString &text = {})
    {
        QTest::keyClick(w, Qt::Key(k), Qt::NoModifier);
        Q_UNUSED(text);
        QTest::qWait(150);
    }

    // A child of this program on the device folder `dir`.
    std::unique_ptr<QProcess> child(const QString &mode, const QString &dir, int picks)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--child"), mode, dir, m_service.baseUrl(), m_service.anonKey(), QString::number(picks) });
        return p;
    }
    static bool waitForLine(QProcess *p, const QByteArray &line, int timeoutMs)
    {
        QByteArray seen;
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (p->waitForReadyRead(200))
                seen += p->readAllStandardOutput();
            if (seen.contains(line))
                return true;
            if (p->state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void newcomerRound()
    {
        QTemporaryDir device;
        useDevice(device.path(), m_service.baseUrl(), m_service.anonKey());
        app::AppServices::Options options;
        options.checkForUpdates = false;
        auto services = std::make_unique<app::AppServices>(options);
        QVERIFY(QTest::qWaitFor([&] { return !services->session().isLoading(); }, 15000));
        QString error;
        QVERIFY2(signInWithChooser(kNewcomerEmail, &error), qPrintable(error));

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Frame
            import Korvana.Backend
            ApplicationWindow {
                width: 1100; height: 780; visible: true; title: "Korvana"
                color: Tokens.background
                Loader {
                    objectName: "screen"
                    anchors.fill: parent
                    focus: true
                    source: Router.screen === "/mcq" ? "qrc:/qt/qml/Korvana/Practice/QuizSetupScreen.qml"
                          : Router.screen === "/mcq/session" ? "qrc:/qt/qml/Korvana/Practice/McqSessionScreen.qml" : ""
                }
                MessageBoxHost {}
            })");
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        frame::FrameRoot::current()->router().reset(QStringLiteral("/"));
        frame::FrameRoot::current()->router().push(
            QStringLiteral("/mcq?lessonId=9101&courseId=5&title=Practice%3A%20general%20studies"));

        // Set-up: "Free" 10 of 120, the quota panel, at most 10.
        QObject *root = window;
        const bool loaded = QTest::qWaitFor(
            [&] { return find(root, "statFree") && find(root, "statFree")->property("text").toString() == "10"; },
            20000);
        // The guide video of the set-up (placement "mcq.session_how_to"), below the settings.
        const bool banner = QTest::qWaitFor(
            [&] {
                QObject *b = find(root, "setupVideoBanner");
                return b && b->property("visible").toBool() && find(b, "watchVideo");
            },
            20000);
        shot(window, "1-setup-newcomer");
        QVERIFY(loaded);
        QVERIFY2(banner, "no guide video on the set-up");
        {
            auto *b = qobject_cast<QQuickItem *>(find(root, "setupVideoBanner"));
            auto *slider = qobject_cast<QQuickItem *>(find(root, "countSlider"));
            QVERIFY(b->height() > 0);
            QVERIFY(b->mapToScene({ 0, 0 }).y() > slider->mapToScene({ 0, 0 }).y());
            QStringList texts;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->inherits("QQuickText"))
                    texts << item->property("text").toString();
                for (QQuickItem *c : item->childItems())
                    walk(c);
            };
            walk(b);
            QVERIFY2(texts.contains("Practising questions") || texts.contains(QStringLiteral("प्रश्न अभ्यास")),
                qPrintable(texts.join("|")));
        }
        QVERIFY(find(root, "quotaPanel")->property("visible").toBool());
        QCOMPARE(find(root, "questionCount")->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(find(root, "countSlider")->property("to").toInt(), 10);
        // Nepali, then Enter starts.
        QMetaObject::invokeMethod(find(root, "setupLanguage"), "activated", Q_ARG(int, 1));
        QTest::qWait(200);
        QVERIFY2(window->activeFocusItem(), "nothing has the keyboard focus on the set-up");
        key(window, Qt::Key_Return);
        QVERIFY(
            QTest::qWaitFor([&] { return frame::FrameRoot::current()->router().screen() == "/mcq/session"; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return find(root, "quizOption1") != nullptr; }, 20000));
        practice::McqSession *session = findSession(window);
        QVERIFY(session);
        QCOMPARE(session->total(), 10);
        QTest::qWait(1500); // maths drawn
        shot(window, "2-session-nepali-stem");

        // Keyboard round: the first pick wrong, the rest right.
        for (int i = 0; i < 10; ++i) {
            const QJsonArray answers = session->currentQuestion().value("answers").toArray();
            int wanted = -1;
            // The wrong pick is one with its own explanation, so both explanations show.
            for (int k = 0; k < answers.size(); ++k)
                if (answers.at(k).toObject().value("is_correct").toBool() == (i != 0)
                    && (i != 0 || answers.at(k).toObject().value("explanation").isObject())) {
                    wanted = k;
                    break;
                }
            QVERIFY(wanted >= 0);
            key(window, Qt::Key_1 + wanted);
            QVERIFY(session->isAnswered());
            if (i == 0) {
                QVERIFY(find(root, "quizExplanation")->property("visible").toBool());
                for (int k = 0; k < answers.size(); ++k) {
                    QObject *option = find(root, QStringLiteral("quizOption%1").arg(k + 1));
                    const bool correct = answers.at(k).toObject().value("is_correct").toBool();
                    QCOMPARE(option->property("shownResult").toString(),
                        correct           ? QStringLiteral("correct")
                            : k == wanted ? QStringLiteral("wrong")
                                          : QString());
                    QCOMPARE(option->property("showsExplanation").toBool(), correct || k == wanted);
                }
                shot(window, "3-wrong-pick");
                // Right never skips an unanswered question: back on the answered one, on to the next.
            }
            if (i < 9) {
                key(window, Qt::Key_Right);
                QCOMPARE(session->currentIndex(), i + 1);
                key(window, Qt::Key_Right); // unanswered: stays
                QCOMPARE(session->currentIndex(), i + 1);
            }
        }
        QVERIFY(session->isLast());
        shot(window, "4-last-question");
        key(window, Qt::Key_Return); // Finish
        QVERIFY(QTest::qWaitFor([&] { return frame::FrameRoot::current()->router().screen() == "/mcq"; }, 20000));
        QCOMPARE(sql(QStringLiteral("select count(*) from practice_batch where user_id = '%1'").arg(kNewcomerId)),
            QStringLiteral("1"));
        QCOMPARE(sql(QStringLiteral("select count(*) || ':' || count(*) filter (where not is_correct) from "
                                    "practice_attempt where user_id = '%1'")
                         .arg(kNewcomerId)),
            QStringLiteral("10:1"));
        // The set-up again: Solved 10, Mistakes 1, quota 10 of 20.
        QVERIFY(QTest::qWaitFor(
            [&] { return find(root, "statSolved") && find(root, "statSolved")->property("text").toString() == "10"; },
            20000));
        QCOMPARE(find(root, "statMistakes")->property("text").toString(), QStringLiteral("1"));
        shot(window, "5-setup-after-round");
        engine.clearComponentCache();
    }

    // Killed at least 250 ms after the last pick, restarted, a new round: every pick reaches the
    // database exactly once, as the enrolled learner's. Then killed with the submission held in flight
    // by a lock in the database: the resend after the restart is recorded once.
    void killedMidRound_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("picks");
        QTest::newRow("after the last pick") << "kill" << 6;
        QTest::newRow("submission in flight") << "inflight" << 4;
    }
    void killedMidRound()
    {
        QFETCH(QString, mode);
        QFETCH(int, picks);
        QTemporaryDir device;
        const QString mine
            = QStringLiteral("select count(*) || ':' || count(distinct question_id) from practice_attempt "
                             "where user_id = '%1'")
                  .arg(kEnrolledId);
        sql(QStringLiteral("delete from practice_attempt where user_id = '%1'").arg(kEnrolledId));
        sql(QStringLiteral("delete from practice_batch where user_id = '%1'").arg(kEnrolledId));
        std::unique_ptr<QProcess> lock;
        if (mode == QLatin1String("inflight")) {
            // Holds every submission until the lock ends, 6 s from now.
            lock = std::make_unique<QProcess>();
            lock->start(QStringLiteral("psql"),
                { m_service.postgres().conninfo(), QStringLiteral("-c"),
                    QStringLiteral(
                        "begin; lock table public.practice_batch in exclusive mode; select pg_sleep(6); commit;") });
            QVERIFY(lock->waitForStarted());
            QTest::qWait(500);
        }
        auto first = child(mode, device.path(), picks);
        QVERIFY2(waitForLine(first.get(), mode == QLatin1String("inflight") ? "submitting" : "picked", 60000),
            "the child did not get to its picks");
        QTest::qWait(mode == QLatin1String("inflight") ? 1000 : 300);
        first->kill(); // SIGKILL
        QVERIFY(first->waitForFinished(5000));
        if (lock) {
            QVERIFY(lock->waitForFinished(15000));
            // The submission the client never saw answered was stored all the same.
            QVERIFY(QTest::qWaitFor([&] { return sql(mine) == QStringLiteral("%1:%1").arg(picks); }, 10000));
        } else {
            QCOMPARE(sql(mine), QStringLiteral("0:0"));
        }
        auto second = child(QStringLiteral("newround"), device.path(), 0);
        QVERIFY2(waitForLine(second.get(), "outbox sent", 60000), "the outbox was not sent");
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(sql(mine), QStringLiteral("%1:%1").arg(picks));
    }

    // Two accounts on one device: A's pending attempts are never sent while B is signed in, and go as
    // A's when A returns.
    void twoAccounts()
    {
        QTemporaryDir device;
        useDevice(device.path(), m_service.baseUrl(), m_service.anonKey());
        app::AppServices::Options options;
        options.checkForUpdates = false;
        auto services = std::make_unique<app::AppServices>(options);
        QVERIFY(QTest::qWaitFor([&] { return !services->session().isLoading(); }, 15000));
        QString error;
        QVERIFY2(signInWithChooser(kReturningEmail, &error), qPrintable(error));
        const QString countA = QStringLiteral(
            "select count(*) from practice_attempt where user_id = '%1' and question_id::text like '%%b102%%'")
                                   .arg(kReturningId);
        practice::QuestionVariables v;
        v.lessonId = QStringLiteral("9103");
        v.limit = 3;
        {
            practice::McqSession a;
            a.setLessonId("9103");
            a.setRawQuestions(QCoro::waitFor(queryClient().fetchQuery(practice::questionsQuery(v))).toArray());
            a.open();
            a.handleSelectAnswer(
                a.currentQuestion().value("answers").toArray().first().toObject().value("id").toString());
            a.flush();
        }
        QCOMPARE(practice::AttemptStore::instance().attemptsOf(kReturningId).size(), 1);
        const QString question = practice::AttemptStore::instance().attempts().first().question_id;
        const QString countQ
            = QStringLiteral("select count(*) from practice_attempt where user_id = '%1' and question_id = '%2'");
        QCOMPARE(sql(countQ.arg(kReturningId, question)), QStringLiteral("0"));

        // B signs in on the same device and plays a round: A's attempt is displaced, never sent as B's.
        QCoro::waitFor(supabase().auth().signOut());
        QVERIFY2(signInWithChooser(kNewcomerEmail, &error), qPrintable(error));
        {
            practice::McqSession b;
            b.setLessonId("9103");
            b.setRawQuestions(QCoro::waitFor(queryClient().fetchQuery(practice::questionsQuery(v))).toArray());
            b.open();
            QCOMPARE(practice::AttemptSync::instance().outboxCount(), 1);
            b.handleSelectAnswer(
                b.currentQuestion().value("answers").toArray().first().toObject().value("id").toString());
            QVERIFY(QCoro::waitFor(b.finish()));
        }
        QTest::qWait(500);
        QCOMPARE(sql(countQ.arg(kReturningId, question)), QStringLiteral("0"));
        QCOMPARE(sql(countQ.arg(kNewcomerId, question)), QStringLiteral("1")); // B's own pick only
        QCOMPARE(practice::AttemptSync::instance().outboxCount(), 1);

        // A returns: sent as A's.
        QCoro::waitFor(supabase().auth().signOut());
        QVERIFY2(signInWithChooser(kReturningEmail, &error), qPrintable(error));
        QVERIFY(QTest::qWaitFor([] { return practice::AttemptSync::instance().outboxCount() == 0; }, 15000));
        QCOMPARE(sql(countQ.arg(kReturningId, question)), QStringLiteral("1"));
        QCOMPARE(sql(countQ.arg(kNewcomerId, question)), QStringLiteral("1"));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--child"))
        return runChild(args.mid(2));
    PracticeScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_practice_screens.moc"
