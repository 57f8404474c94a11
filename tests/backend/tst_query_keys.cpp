// Every query operation of the client keeps every parameter of its request in its cache key.
#include "AuthProvider.h"
#include "ContentQueries.h"
#include "CourseQueries.h"
#include "PaymentQueries.h"
#include "FeedbackOperations.h"
#include "InfoScreens.h"
#include "QuestionQueries.h"
#include "ProfileOperations.h"
#include "VideoPlacements.h"
#include "LocalStore.h"
#include "PreferenceOperations.h"
#include "QueryKeyAudit.h"
#include "RemoteConfig.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvana;
using korvana::test::QueryKeyAudit;

class TestQueryKeys : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the test functions: builds a local store and a file-backed secret store in
    // the temporary directory, then a client aimed at a local port with nothing behind it.
    void initTestCase()
    {
        // QTemporaryDir makes its directory on construction; if that failed, every path built from
        // it below would point nowhere, so the whole case stops here.
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<LocalStore>(m_dir.filePath(QStringLiteral("store.sqlite")));
        m_secrets
            = std::make_unique<SecretStore>(SecretStore::Backend::File, m_dir.filePath(QStringLiteral("secrets")));
        // Nobody listens there: requests leave and fail, which is all the audit needs.
        QTcpServer probe;
        // Listening without a port makes the system choose a free one; the server only lends its
        // number and is closed before the client is built.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        SupabaseClient::Options o;
        o.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        o.anonKey = QStringLiteral("anon");
        // The client gets raw pointers to the store and the secret store; the members below own
        // both and outlive the client by their declaration order.
        o.store = m_store.get();
        o.secrets = m_secrets.get();
        o.autoRefresh = false;
        m_client = std::make_unique<SupabaseClient>(o);
        // Makes this client the shared instance; the query builders called in the tests take no
        // client argument.
        SupabaseClient::setInstance(m_client.get());
    }

    void cleanupTestCase()
    {
        // The shared instance is cleared before the client is destroyed, so no global pointer
        // outlives the object it names.
        SupabaseClient::setInstance(nullptr);
        m_client.reset();
    }

    // One row per parameter set of each operation the client defines.
    void everyOperationKeysEveryParameter()
    {
        // Rows are grouped by operation name, and run() compares the rows of each name; the second
        // test shows it fails when two parameter sets of one name end up with the same key.
        QueryKeyAudit audit;
        // Operations without parameters get a single row; it still marks the operation as covered
        // for the source scan at the end.
        audit.add(QStringLiteral("getUserQuery"), getUserQuery());
        audit.add(QStringLiteral("remoteConfigQuery"), frame::remoteConfigQuery());
        // Two distinct user ids per operation: a key that dropped the user would make these two
        // rows collide.
        for (const char *user : { "11111111-1111-1111-1111-111111111111", "22222222-2222-2222-2222-222222222222" })
            audit.add(QStringLiteral("userPreferencesQuery"), frame::userPreferencesQuery(QString::fromLatin1(user)));
        for (const char *user : { "11111111-1111-1111-1111-111111111111", "22222222-2222-2222-2222-222222222222" })
            audit.add(QStringLiteral("userProfileQuery"), account::userProfileQuery(QString::fromLatin1(user)));

        // Three filter sets: all defaults, one that changes both category levels, price and status
        // together, and one that only turns on hidden courses, so every field differs from its
        // default in some row.
        courses::CourseFilters all;
        courses::CourseFilters narrowed;
        narrowed.level1CategoryId = 3;
        narrowed.level2CategoryId = 7;
        narrowed.filterPrice = QStringLiteral("paid");
        narrowed.filterStatus = QStringLiteral("coming_soon");
        courses::CourseFilters hidden;
        hidden.includeHidden = true;
        for (const courses::CourseFilters &f : { all, narrowed, hidden })
            audit.add(QStringLiteral("coursesQuery"), courses::coursesQuery(f));
        audit.add(QStringLiteral("comingSoonCoursesQuery"), courses::comingSoonCoursesQuery());
        audit.add(QStringLiteral("enrolledCoursesQuery"), courses::enrolledCoursesQuery());
        audit.add(QStringLiteral("enrollmentDetailsQuery"), courses::enrollmentDetailsQuery());
        audit.add(QStringLiteral("categoryHierarchyQuery"), courses::categoryHierarchyQuery());
        // Each course-scoped operation gets the same two ids, so its key must carry the id to tell
        // them apart.
        for (const char *course : { "12", "34" }) {
            const QString id = QString::fromLatin1(course);
            audit.add(QStringLiteral("courseNoticesQuery"), courses::courseNoticesQuery(id));
            audit.add(QStringLiteral("courseStatsQuery"), courses::courseStatsQuery(id));
            audit.add(QStringLiteral("courseStudyMaterialQuery"), courses::courseStudyMaterialQuery(id));
        }
        // Two id arrays that differ in length and content; the key has to keep the array itself,
        // not only the operation name.
        audit.add(QStringLiteral("promotionFlagsQuery"), courses::promotionFlagsQuery(QJsonArray { 1, 2 }));
        audit.add(QStringLiteral("promotionFlagsQuery"), courses::promotionFlagsQuery(QJsonArray { 3 }));
        audit.add(QStringLiteral("paymentHistoryQuery"), courses::paymentHistoryQuery());
        audit.add(QStringLiteral("pendingCoursePaymentsQuery"), courses::pendingCoursePaymentsQuery());
        audit.add(QStringLiteral("pendingPaymentsCountQuery"), courses::pendingPaymentsCountQuery());
        for (const char *course : { "12", "34" })
            audit.add(QStringLiteral("paymentCourseQuery"), courses::paymentCourseQuery(QString::fromLatin1(course)));
        const QStringList banner { QStringLiteral("home_banner") };
        // Three calls that vary the placement list, the course id and the trailing argument, the
        // first one relying on the defaults of the shorter call.
        audit.add(QStringLiteral("appVideoPlacementsQuery"), courses::appVideoPlacementsQuery(banner));
        audit.add(QStringLiteral("appVideoPlacementsQuery"),
            courses::appVideoPlacementsQuery({ QStringLiteral("study_guide") }, QStringLiteral("12")));
        audit.add(QStringLiteral("appVideoPlacementsQuery"),
            courses::appVideoPlacementsQuery(banner, QStringLiteral("12"), QStringLiteral("help_videos")));

        // Course content.
        namespace content = courses::content;
        for (const char *id : { "101", "102" }) {
            const QString lesson = QString::fromLatin1(id);
            audit.add(QStringLiteral("lessonResourcesQuery"), content::lessonResourcesQuery(lesson));
            audit.add(QStringLiteral("siblingNotesQuery"), content::siblingNotesQuery(lesson));
            audit.add(QStringLiteral("noteHtmlQuery"), content::noteHtmlQuery(lesson));
            audit.add(QStringLiteral("subjectiveQuestionByIdQuery"), content::subjectiveQuestionByIdQuery(lesson));
            audit.add(QStringLiteral("subjectiveCountsQuery"), content::subjectiveCountsQuery(lesson));
            audit.add(QStringLiteral("pastPapersQuery"), content::pastPapersQuery(lesson));
            audit.add(QStringLiteral("pastQuestionCountsQuery"), content::pastQuestionCountsQuery(lesson));
            audit.add(QStringLiteral("pastQuestionNotesQuery"), content::pastQuestionNotesQuery(lesson));
        }
        // The three pairs change one value at a time: the first two differ only in the second
        // argument, the first and third only in the first, so a key missing either argument
        // repeats.
        for (const auto &[course, lesson] : { std::pair { "1", "101" }, { "1", "102" }, { "2", "101" } }) {
            audit.add(QStringLiteral("subjectiveQuestionsQuery"),
                content::subjectiveQuestionsQuery(QString::fromLatin1(course), QString::fromLatin1(lesson)));
            audit.add(QStringLiteral("subjectiveQuestionsByPaperQuery"),
                content::subjectiveQuestionsByPaperQuery(QString::fromLatin1(course), QString::fromLatin1(lesson)));
        }
        audit.add(
            QStringLiteral("subjectiveReadingProgressQuery"), content::subjectiveReadingProgressQuery({ "1", "2" }));
        audit.add(QStringLiteral("subjectiveReadingProgressQuery"), content::subjectiveReadingProgressQuery({ "3" }));

        // Practice: the lesson's questions (one batch and paged), statistics, quota, leaderboard, rating.
        practice::QuestionVariables lesson;
        lesson.lessonId = QStringLiteral("9101");
        practice::QuestionVariables mistakes = lesson;
        mistakes.source = QStringLiteral("incorrect");
        mistakes.limit = 5;
        practice::QuestionVariables paper = lesson;
        paper.lessonId = QStringLiteral("5");
        paper.past.isPastQuestion = true;
        paper.past.pastExamYear = QStringLiteral("2079");
        paper.paperCode = QStringLiteral("NS-2080-P1");
        // Each variable set feeds both the single-batch and the paged builder, so both must key on
        // the same fields.
        for (const auto &v : { lesson, mistakes, paper }) {
            audit.add(QStringLiteral("questionsQuery"), practice::questionsQuery(v));
            audit.add(QStringLiteral("infiniteQuestionsQuery"), practice::infiniteQuestionsQuery(v));
        }
        // Same lesson in both, with a different second member (empty against "5") and
        // past-question part (default against the one copied from paper).
        practice::LessonStatsVariables stats { QStringLiteral("9101"), QString(), {} };
        practice::LessonStatsVariables statsInCourse { QStringLiteral("9101"), QStringLiteral("5"), paper.past };
        audit.add(QStringLiteral("lessonStatsQuery"), practice::lessonStatsQuery(stats));
        audit.add(QStringLiteral("lessonStatsQuery"), practice::lessonStatsQuery(statsInCourse));
        audit.add(QStringLiteral("dailyQuotaQuery"), practice::dailyQuotaQuery());
        audit.add(
            QStringLiteral("questionsLeaderboardQuery"), practice::questionsLeaderboardQuery(QStringLiteral("daily")));
        audit.add(
            QStringLiteral("questionsLeaderboardQuery"), practice::questionsLeaderboardQuery(QStringLiteral("weekly")));
        audit.add(QStringLiteral("hasUserRatedQuery"), practice::hasUserRatedQuery());
        audit.add(QStringLiteral("appOverviewStatsQuery"), info::appOverviewStatsQuery());
        audit.add(QStringLiteral("wallOfLoveQuery"), info::wallOfLoveQuery(20));
        audit.add(QStringLiteral("wallOfLoveQuery"), info::wallOfLoveQuery(50));

        QString failure;
        // run() returns false and fills the string with a description of what clashed; qPrintable
        // turns it into the failure message.
        QVERIFY2(audit.run(&failure), qPrintable(failure));

        // A new operation in the sources must get its rows above.
        const QString sources = qEnvironmentVariable("KORVANA_SOURCE_DIR") + QStringLiteral("/interface");
        const QSet<QString> defined = QueryKeyAudit::operationsInSource(sources);
        QVERIFY2(defined.contains(QStringLiteral("userPreferencesQuery")), "the source scan finds no operations");
        // Set difference: operations present in the sources but never added above; their names,
        // joined, become the failure message.
        const QSet<QString> missing = defined - audit.operations();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(QStringLiteral(", "))));
    }

    // The check itself: a key that leaves out the user is caught.
    void aKeyMissingAParameterFails()
    {
        // Builds the real options for a user, then replaces the key with one that no longer holds
        // the user, so two users share one key while their requests still differ.
        auto withoutUser = [](const QString &user) {
            QueryOptions o = frame::userPreferencesQuery(user);
            o.key = QJsonArray { QStringLiteral("user-preferences") };
            return o;
        };
        QueryKeyAudit audit;
        audit.add(QStringLiteral("broken"), withoutUser(QStringLiteral("11111111-1111-1111-1111-111111111111")));
        audit.add(QStringLiteral("broken"), withoutUser(QStringLiteral("22222222-2222-2222-2222-222222222222")));
        QString failure;
        QVERIFY(!audit.run(&failure));
        // The message must quote the user filter of both rows, which shows the audit reports each
        // request behind the shared key, not just the operation name.
        QVERIFY2(failure.contains(QLatin1String("user_id=eq.11111111"))
                && failure.contains(QLatin1String("user_id=eq.22222222")),
            qPrintable(failure));
    }

private:
    // Declared first, destroyed last: members go in reverse order, so the client is freed before
    // the secret store and store it points to, and the directory after them.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SupabaseClient> m_client;
};

QTEST_GUILESS_MAIN(TestQueryKeys)
#include "tst_query_keys.moc"
