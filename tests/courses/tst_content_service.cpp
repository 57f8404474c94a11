// Course content on the local service, judged per caller: a student without enrollment, an enrolled
// student, a student whose enrollment of course 1 ran out, and an admin. The tree's flags, direct
// reads of notes and written questions by id, and the lists' per-user `is_free` must agree for every
// caller; counts must be the sums of what lies below. The seeded demo content is the fixture.
#include "LocalService.h"
#include "ServiceClient.h"

#include <QtTest>

using namespace korvana::test;

namespace {

enum class Caller { Student, Enrolled, Expired, Admin };

struct Who {
    QString id;
    QString email;
};

Who who(Caller c)
{
    switch (c) {
    case Caller::Student:
        return { LocalService::studentId(), LocalService::studentEmail() };
    case Caller::Enrolled:
        return { LocalService::enrolledStudentId(), LocalService::enrolledStudentEmail() };
    case Caller::Expired:
        return { LocalService::expiredStudentId(), LocalService::expiredStudentEmail() };
    case Caller::Admin:
        break;
    }
    return { LocalService::adminId(), LocalService::adminEmail() };
}

// Every node of a tree answer by id, at any depth.
void collect(const QJsonArray &nodes, QHash<QString, QJsonObject> &out)
{
    for (const auto &v : nodes) {
        const QJsonObject n = v.toObject();
        out.insert(n.value("id").toString(), n);
        collect(n.value("children").toArray(), out);
    }
}

int metaOf(const QJsonObject &n, const char *field)
{
    return n.value("meta").toObject().value(QLatin1String(field)).toInt(-1);
}

} // namespace

Q_DECLARE_METATYPE(Caller)

class ContentServiceTest : public QObject {
    Q_OBJECT

    LocalService m_service;

    std::unique_ptr<ServiceClient> as(Caller c)
    {
        auto client = std::make_unique<ServiceClient>(m_service);
        client->setToken(m_service.accessToken(who(c).id, who(c).email));
        return client;
    }

    QHash<QString, QJsonObject> tree(ServiceClient &c, int courseId, QJsonObject *course = nullptr)
    {
        const HttpReply r = c.rpc("get_course_hierarchy_v2", { { "p_course_id", courseId } });
        [&] { QCOMPARE(r.status, 200); }();
        const QJsonObject answer = r.object().value("course").toObject();
        if (course)
            *course = answer;
        QHash<QString, QJsonObject> nodes;
        collect(answer.value("children").toArray(), nodes);
        return nodes;
    }

    // Whether a direct REST read of one row by id delivers it.
    bool readable(ServiceClient &c, const QString &table, const QString &id)
    {
        const HttpReply r = c.get(QStringLiteral("/rest/v1/%1?select=id&id=eq.%2").arg(table, id));
        return r.status == 200 && r.array().size() == 1;
    }

    QByteArray sql(const QString &statement) { return m_service.sql(statement).trimmed(); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        // The former learner's enrollment of course 1 ran out 35 days ago.
        m_service.sql(QStringLiteral("INSERT INTO course_enrollment (user_id, course_id, enrollment_date, expiry_date) "
                                     "VALUES ('%1', 1, now() - interval '400 days', now() - interval '35 days')")
                          .arg(LocalService::expiredStudentId()),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void callers_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<bool>("paid"); // whether course 1's paid content is the caller's
        QTest::newRow("not enrolled") << Caller::Student << false;
        QTest::newRow("enrolled") << Caller::Enrolled << true;
        QTest::newRow("expired") << Caller::Expired << false;
        QTest::newRow("admin") << Caller::Admin << true;
    }

    // Named nodes and notes of the demo course, per caller: free lessons and chapters are open to
    // all, paid ones only with access; a container is open when anything below it is.
    void accessByCaller_data() { callers_data(); }
    void accessByCaller()
    {
        QFETCH(Caller, caller);
        QFETCH(bool, paid);
        auto c = as(caller);
        const auto nodes = tree(*c, 1);
        const struct {
            const char *node;
            bool free;
        } flags[] = {
            { "1013", true }, // free first lesson of a paid chapter
            { "1016", false }, // paid lesson
            { "1017", false }, // paid lesson straight under the module
            { "1020", false }, // video
            { "1033", false }, // note node
            { "1050", true }, // free chapter
            { "1051", true }, // lesson of the free chapter, not free itself
            { "1030", true }, // paid chapter holding a free lesson
            { "1045", false }, // paid chapter without free lessons
            { "1002", true }, // book holding the free chapter
        };
        for (const auto &f : flags) {
            QVERIFY2(nodes.contains(f.node), f.node);
            QCOMPARE(nodes.value(f.node).value("is_accessible").toBool(), f.free || paid);
        }
        QVERIFY(!nodes.contains("1060")); // deleted chapter

        const struct {
            const char *note;
            bool open; // without access
        } notes[] = {
            { "501", true }, // free lesson
            { "505", false }, // paid lesson
            { "506", true }, // free note in a paid lesson
            { "507", false }, // raw page in a paid lesson
            { "517", true }, // lesson of the free chapter
            { "531", true }, // free analysis note
            { "532", false }, // paid analysis note
            { "533", false }, // paid analysis note on a book
        };
        for (const auto &n : notes)
            QVERIFY2(readable(*c, "note", n.note) == (n.open || paid), n.note);
        QVERIFY(!readable(*c, "note", "518")); // deleted, even though free
    }

    // For every lesson leaf of course 1, the tree's flag decides whether each of its notes reads
    // (free notes always do); for every written question of every lesson and paper, the list's
    // `is_free` decides whether its detail reads.
    void treeListsAndReadsAgree_data() { callers_data(); }
    void treeListsAndReadsAgree()
    {
        QFETCH(Caller, caller);
        auto c = as(caller);
        const auto nodes = tree(*c, 1);
        int notesChecked = 0;
        for (const auto &n : nodes) {
            if (n.contains("children") || !n.contains("resource"))
                continue;
            const QString lesson = n.value("resource").toObject().value("id").toString();
            const bool open = n.value("is_accessible").toBool();
            const QList<QByteArray> rows = sql(
                QStringLiteral("SELECT id || ':' || is_free FROM note WHERE lesson_id = %1 AND deleted_at IS NULL")
                    .arg(lesson))
                                               .split('\n');
            for (const QByteArray &row : rows) {
                if (row.isEmpty())
                    continue;
                const auto parts = row.split(':');
                QVERIFY2(readable(*c, "note", parts[0]) == (open || parts[1] == "true"), row.constData());
                ++notesChecked;
            }
        }
        QVERIFY(notesChecked >= 15);

        int questionsChecked = 0;
        auto checkList = [&](const QJsonArray &list) {
            for (const auto &v : list) {
                const QJsonObject q = v.toObject();
                const QString id = QString::number(q.value("id").toInteger());
                QVERIFY2(readable(*c, "subjective_question", id) == q.value("is_free").toBool(), qPrintable(id));
                ++questionsChecked;
            }
        };
        for (const char *lesson : { "101", "103", "104", "111", "114" }) {
            const HttpReply r = c->rpc("get_subjective_questions_by_lesson",
                { { "p_course_id", 1 }, { "p_lesson_id", QString::fromLatin1(lesson) } });
            QCOMPARE(r.status, 200);
            checkList(r.array());
        }
        for (const char *paper : { "SO-2080-P2", "SO-2079-P2", "BPSC-2081-P2", "SO-2081-P3", "SO-2078-P1" }) {
            const HttpReply r = c->rpc("get_subjective_questions_by_paper_v1",
                { { "p_course_id", 1 }, { "p_paper_code", QString::fromLatin1(paper) } });
            QCOMPARE(r.status, 200);
            checkList(r.array());
        }
        QCOMPARE(questionsChecked, 22);
    }

    // Leaves count their lesson's live notes and questions; every grouping node is the sum of its
    // children, and the course the sum of its top level.
    void rollUps()
    {
        auto c = as(Caller::Student);
        QJsonObject course;
        const auto nodes = tree(*c, 1, &course);
        for (const auto &n : nodes) {
            const QJsonArray kids = n.value("children").toArray();
            if (kids.isEmpty()) {
                const QString lesson = n.value("resource").toObject().value("id").toString();
                if (lesson.isEmpty())
                    continue;
                QCOMPARE(QByteArray::number(metaOf(n, "notes_count")),
                    sql("SELECT count(*) FROM note WHERE deleted_at IS NULL AND lesson_id = " + lesson));
                QCOMPARE(QByteArray::number(metaOf(n, "questions_count")),
                    sql("SELECT count(*) FROM question WHERE deleted_at IS NULL AND lesson_id = " + lesson));
                continue;
            }
            int notes = 0, questions = 0;
            for (const auto &k : kids) {
                notes += metaOf(k.toObject(), "notes_count");
                questions += metaOf(k.toObject(), "questions_count");
            }
            QCOMPARE(metaOf(n, "notes_count"), notes);
            QCOMPARE(metaOf(n, "questions_count"), questions);
        }
        QCOMPARE(metaOf(nodes.value("1014"), "notes_count"), 3);
        QCOMPARE(metaOf(nodes.value("1013"), "notes_count"), 1); // the deleted note is not counted
        QCOMPARE(metaOf(nodes.value("1017"), "notes_count"), 0);
        int courseNotes = 0;
        for (const auto &top : course.value("children").toArray())
            courseNotes += metaOf(top.toObject(), "notes_count");
        QCOMPARE(metaOf(course, "notes_count"), courseNotes);

        HttpReply r = c->rpc("get_course_stats", { { "p_course_id", 1 } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("notes").toInt(), courseNotes);

        // Past questions: the total, per lesson and per category are all counts of the same rows.
        r = c->rpc("get_past_question_counts", { { "p_course_id", 1 } });
        QCOMPARE(r.status, 200);
        const QJsonObject counts = r.object();
        const int total = counts.value("total").toInt();
        QCOMPARE(QByteArray::number(total),
            sql("SELECT count(*) FROM question WHERE course_id = 1 AND is_past_question AND deleted_at IS NULL"));
        QVERIFY(total > 0);
        int perLesson = 0;
        for (const auto &v : counts.value("stats_per_lesson").toObject())
            perLesson += v.toInt();
        QCOMPARE(perLesson, total); // every demo past question sits in a lesson
        for (const char *map : { "by_year", "by_commission", "by_level", "by_sector", "by_org" }) {
            int sum = 0;
            const QJsonObject m = counts.value("stats").toObject().value(QLatin1String(map)).toObject();
            for (const auto &v : m)
                sum += v.toInt();
            QVERIFY2(sum == total && m.size() >= 2, map);
        }
        QCOMPARE(counts.value("stats").toObject().value("by_year").toObject().size(), 5);

        // Written questions by source, per lesson.
        r = c->rpc("get_subjective_question_counts", { { "p_course_id", 1 } });
        const QJsonObject l101 = r.object().value("stats_per_lesson").toObject().value("101").toObject();
        QCOMPARE(l101.value("total").toInt(), 7);
        QCOMPARE(l101.value("PAST_EXAM").toInt(), 2);
        QCOMPARE(l101.value("GORKHAPATRA").toInt(), 1);
        QCOMPARE(l101.value("NORMAL").toInt(), 4);

        // Papers: counts come from the questions carrying the code.
        r = c->rpc("get_past_papers_by_course_v1", { { "p_course_id", 1 } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array().size(), 7);
        for (const auto &v : r.array()) {
            const QJsonObject p = v.toObject();
            const QString code = p.value("paper_code").toString();
            QCOMPARE(QByteArray::number(p.value("objective_count").toInt()),
                sql("SELECT count(*) FROM question WHERE deleted_at IS NULL AND course_id = 1 AND paper_code = '" + code
                    + "'"));
            QCOMPARE(QByteArray::number(p.value("subjective_count").toInt()),
                sql("SELECT count(*) FROM subjective_question WHERE deleted_at IS NULL AND paper_code = '" + code
                    + "'"));
        }
        QVERIFY(sql("SELECT count(*) FROM question WHERE paper_code = 'SO-2080-P1'").toInt() > 0);

        // Analysis notes: every one hung on a node of the course, titles for everyone.
        r = c->rpc("get_past_question_notes", { { "p_course_id", 1 } });
        QCOMPARE(r.array().size(), 3);
        QCOMPARE(r.array().at(0).toObject().value("hierarchy_id").toString(), QStringLiteral("1010"));
    }

    // The second course's edge shapes come through as they are stored.
    void edgeShapes()
    {
        auto c = as(Caller::Student);
        QJsonObject course;
        tree(*c, 2, &course);
        const QJsonArray top = course.value("children").toArray();
        QStringList shape;
        for (const auto &v : top)
            shape << v.toObject().value("type").toString() + "/"
                    + QString::number(v.toObject().value("children").toArray().size());
        QCOMPARE(shape, (QStringList { "BOOK/3", "UNIT/0", "LESSON/0", "CHAPTER/1" }));
        const QJsonObject inner = top.at(3).toObject().value("children").toArray().at(0).toObject();
        QCOMPARE(inner.value("type").toString(), QStringLiteral("CHAPTER"));
        QCOMPARE(inner.value("children").toArray().size(), 1);
        QVERIFY(!top.at(1).toObject().contains("children"));
        // The VIDEO node of course 1 carries its film.
        const auto nodes = tree(*c, 1);
        QCOMPARE(nodes.value("1020").value("resource").toObject().value("youtube_video_id").toString(),
            QStringLiteral("kvDemoFedrl"));
    }

    // Reading time accumulates per user, from the token only; impossible periods and questions the
    // caller may not read are refused with a message.
    void readingProgress()
    {
        auto student = as(Caller::Student);
        auto enrolled = as(Caller::Enrolled);
        auto record = [](ServiceClient &c, qint64 question, int seconds) {
            return c.rpc("upsert_subjective_reading_progress",
                { { "p_question_id", question }, { "p_lesson_id", 101 }, { "p_course_id", 1 },
                    { "p_reading_time", seconds } });
        };
        QCOMPARE(record(*student, 2, 3).status, 200);
        QCOMPARE(record(*student, 2, 40).status, 200);
        QCOMPARE(record(*enrolled, 2, 5).status, 200);
        HttpReply r
            = student->rpc("get_subjective_reading_progress", { { "p_question_ids", QJsonArray { 1, "2", 3 } } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().keys(), QStringList { "2" });
        QCOMPARE(r.object().value("2").toObject().value("total_reading_time_seconds").toInt(), 43);
        QCOMPARE(r.object().value("2").toObject().value("is_read").toBool(), true);
        r = enrolled->rpc("get_subjective_reading_progress", { { "p_question_ids", QJsonArray { 2 } } });
        QCOMPARE(r.object().value("2").toObject().value("total_reading_time_seconds").toInt(), 5);
        r = student->rpc("get_subjective_reading_progress", { { "p_question_ids", QJsonArray {} } });
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().isEmpty());

        struct Refusal {
            qint64 question;
            int seconds;
            int status;
            const char *message;
        };
        for (const Refusal &f : { Refusal { 2, 0, 400, "between 1 and 86400" },
                 Refusal { 2, 86401, 400, "between 1 and 86400" }, Refusal { 8, 5, 403, "not available" },
                 Refusal { 30, 5, 403, "not available" }, Refusal { 424242, 5, 403, "not available" } }) {
            r = record(*student, f.question, f.seconds);
            QCOMPARE(r.status, f.status);
            QVERIFY2(r.object().value("message").toString().contains(QLatin1String(f.message)), r.body.constData());
        }
        QCOMPARE(record(*enrolled, 8, 5).status, 200);
        // Values of the wrong shape are refused with the database's reason, never a server error.
        struct Raw {
            const char *body;
            int status;
            const char *message;
        };
        for (const Raw &f : { Raw { R"({"p_question_id": 2, "p_reading_time": 2.5})", 400, "invalid input syntax" },
                 Raw { R"({"p_question_id": 2, "p_reading_time": 10000000000})", 400, "out of range" },
                 Raw { R"({"p_question_id": "abc", "p_reading_time": 5})", 400, "invalid input syntax" },
                 Raw { R"({"p_question_id": 2})", 400, "between 1 and 86400" },
                 Raw { R"({"p_question_id": null, "p_reading_time": 5})", 403, "not available" } }) {
            r = student->post("/rest/v1/rpc/upsert_subjective_reading_progress", QByteArray(f.body));
            QVERIFY2(r.status == f.status, f.body);
            QVERIFY2(r.object().value("message").toString().contains(QLatin1String(f.message)), r.body.constData());
        }
        // Another user's id cannot be named.
        r = student->rpc("upsert_subjective_reading_progress",
            { { "p_question_id", 2 }, { "p_reading_time", 5 }, { "p_user_id", LocalService::enrolledStudentId() } });
        QCOMPARE(r.status, 404);
        ServiceClient anon(m_service);
        QCOMPARE(record(anon, 2, 5).status, 401);
        QCOMPARE(sql("SELECT sum(total_reading_time_seconds) FROM subjective_reading_progress WHERE question_id = 2"),
            QByteArray("48"));
    }

    // Unknown ids answer an error or nothing, malformed ones a 400; never a server error.
    void unknownAndMalformedIds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // empty: a GET
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expect"); // message part, or the whole answer for 200
        QTest::newRow("tree, unknown course") << "/rest/v1/rpc/get_course_hierarchy_v2"
                                              << QByteArray(R"({"p_course_id": 424242})") << 400 << "Course not found";
        QTest::newRow("tree, deleted course") << "/rest/v1/rpc/get_course_hierarchy_v2"
                                              << QByteArray(R"({"p_course_id": 42})") << 400 << "Course not found";
        QTest::newRow("tree, hidden course") << "/rest/v1/rpc/get_course_hierarchy_v2"
                                             << QByteArray(R"({"p_course_id": 38})") << 400 << "Course not found";
        QTest::newRow("tree, malformed") << "/rest/v1/rpc/get_course_hierarchy_v2"
                                         << QByteArray(R"({"p_course_id": "abc"})") << 400 << "invalid input syntax";
        QTest::newRow("counts, unknown") << "/rest/v1/rpc/get_subjective_question_counts"
                                         << QByteArray(R"({"p_course_id": 424242})") << 200
                                         << R"({"stats_per_lesson":{}})";
        QTest::newRow("past counts, unknown")
            << "/rest/v1/rpc/get_past_question_counts" << QByteArray(R"({"p_course_id": 424242})") << 200
            << R"({"stats":{"by_org":{},"by_year":{},"by_level":{},"by_sector":{},"by_commission":{}},"total":0,"stats_per_lesson":{}})";
        QTest::newRow("papers, unknown") << "/rest/v1/rpc/get_past_papers_by_course_v1"
                                         << QByteArray(R"({"p_course_id": 424242})") << 200 << "[]";
        QTest::newRow("list, lesson of another course")
            << "/rest/v1/rpc/get_subjective_questions_by_lesson"
            << QByteArray(R"({"p_course_id": 2, "p_lesson_id": 101})") << 200 << "[]";
        QTest::newRow("list, malformed lesson")
            << "/rest/v1/rpc/get_subjective_questions_by_lesson"
            << QByteArray(R"({"p_course_id": 1, "p_lesson_id": "1; drop"})") << 400 << "invalid input syntax";
        QTest::newRow("paper, unknown code")
            << "/rest/v1/rpc/get_subjective_questions_by_paper_v1"
            << QByteArray(R"({"p_course_id": 1, "p_paper_code": "NOPE"})") << 200 << "[]";
        QTest::newRow("paper of another course")
            << "/rest/v1/rpc/get_subjective_questions_by_paper_v1"
            << QByteArray(R"({"p_course_id": 2, "p_paper_code": "SO-2080-P2"})") << 200 << "[]";
        QTest::newRow("progress, malformed")
            << "/rest/v1/rpc/get_subjective_reading_progress" << QByteArray(R"({"p_question_ids": ["x"]})") << 400
            << "invalid input syntax";
        QTest::newRow("note, unknown") << "/rest/v1/note?select=id&id=eq.424242" << QByteArray() << 200 << "[]";
        QTest::newRow("note, malformed") << "/rest/v1/note?select=id&id=eq.abc" << QByteArray() << 400
                                         << "invalid input syntax";
        // The note viewer's reads: a removed note reads as missing, and the lesson's list leaves it out.
        QTest::newRow("note as the viewer reads it, removed")
            << "/rest/v1/note?select=content_html,lesson_id,title,content_mode,is_past_question&id=eq.518"
               "&deleted_at=is.null"
            << QByteArray() << 200 << "[]";
        QTest::newRow("sibling notes without the removed one")
            << "/rest/v1/note?select=id,content_mode&lesson_id=eq.101&deleted_at=is.null&order=created_at.asc"
            << QByteArray() << 200 << R"([{"id":501,"content_mode":"richtext"}])";
        QTest::newRow("question, malformed")
            << "/rest/v1/subjective_question?select=id&id=eq.1.5" << QByteArray() << 400 << "invalid input syntax";
    }
    void unknownAndMalformedIds()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expect);
        auto c = as(Caller::Student);
        const HttpReply r = body.isEmpty() ? c->get(path) : c->post(path, body);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(QJsonDocument::fromJson(r.body), QJsonDocument::fromJson(expect.toUtf8()));
        else
            QVERIFY2(r.object().value("message").toString().contains(expect), r.body.constData());
    }
};

QTEST_GUILESS_MAIN(ContentServiceTest)
#include "tst_content_service.moc"
