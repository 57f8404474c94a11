// The REST face of the local service against a real PostgreSQL: reads, writes, procedures and the
// row-level rules that decide what each caller sees.
#include "LocalService.h"
#include "RawHttp.h"
#include "ServiceClient.h"

#include <QtTest>

using namespace korvana::test;

// Each test slot builds its own ServiceClient, but all of them talk to the one LocalService
// started in initTestCase, so rows written by an earlier slot (interests, preferences, events,
// devices) are still there for the later ones, and QtTest runs the slots in declaration order.
class RestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // If the service cannot start, initTestCase fails and QtTest runs none of the other slots,
        // so the error text from start() is the only report.
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void anonymousReadsTheCategoryTree()
    {
        ServiceClient c(m_service);
        // The alias name:category_name renames the column in the reply, and id.asc breaks ties
        // left by order, with null orders last, so the first row is the same on every run.
        const HttpReply r = c.get(QStringLiteral(
            "/rest/v1/"
            "category?select=id,parent_id,name:category_name,order,image_path&order=order.asc.nullslast,id.asc"));
        QCOMPARE(r.status, 200);
        const QJsonArray rows = r.array();
        QCOMPARE(rows.size(), 19); // hidden and deleted rows are filtered by the row rules
        // The name column holds an object keyed by language, and the check reads its "np" entry
        // from the first row.
        QCOMPARE(
            rows.first().toObject().value("name").toObject().value("np").toString(), QStringLiteral("लोक सेवा आयोग"));
        QVERIFY(rows.first().toObject().contains("image_path"));
        // Only the alias may appear, so the source column name must be absent from the reply.
        QVERIFY(!rows.first().toObject().contains("category_name"));
    }

    void passwordSignInReadsOwnProfileOnly()
    {
        ServiceClient c(m_service);
        QVERIFY(c.signIn(LocalService::adminEmail(), m_service.adminPassword()));
        QCOMPARE(c.userId(), LocalService::adminId());
        // The object Accept header asks for a single object instead of an array, which is why the
        // reply is read with object().
        HttpReply r = c.get(QStringLiteral("/rest/v1/user?select=role&id=eq.") + c.userId(),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("role").toString(), QStringLiteral("admin"));
        // With no id filter the row rule still limits the caller to their own profile, so exactly
        // one row comes back.
        r = c.get(QStringLiteral("/rest/v1/user?select=id"));
        QCOMPARE(r.array().size(), 1);
        // Another user's profile is invisible: a single-row read finds nothing.
        r = c.get(QStringLiteral("/rest/v1/user?select=id&id=eq.") + LocalService::studentId(),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        // A single-object read that matches zero rows answers 406 with PGRST116, which is how the
        // hidden profile shows up here.
        QCOMPARE(r.status, 406);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST116"));
    }

    void procedureWithDefaultsAndUnknownProcedure()
    {
        ServiceClient c(m_service);
        // No arguments are sent, so the procedure must run on its own defaults. In the loop below
        // the last row with the key wins, and a missing key leaves reviewer false and fails the
        // check.
        HttpReply r = c.rpc(QStringLiteral("get_resolved_settings"), {});
        QCOMPARE(r.status, 200);
        bool reviewer = false;
        for (const auto &row : r.array())
            if (row.toObject().value("key").toString() == QStringLiteral("auth.reviewer_mode"))
                reviewer = row.toObject().value("value").toBool();
        QVERIFY(reviewer);
        // An unknown procedure answers 404 with PGRST202, not a server error.
        r = c.rpc(QStringLiteral("no_such_procedure"), { { "p_x", 1 } });
        QCOMPARE(r.status, 404);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST202"));
    }

    void insertAndInterestsUnderRowRules()
    {
        ServiceClient c(m_service);
        QVERIFY(c.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword()));
        // After this call the read below expects exactly categories 3 and 9 for the reviewer, and
        // the row rule keeps other users' interests out of it.
        HttpReply r = c.rpc(QStringLiteral("update_user_interests"), { { "category_ids", QJsonArray { 3, 9 } } });
        QCOMPARE(r.status, 200);
        r = c.get(QStringLiteral("/rest/v1/user_selected_category?select=category_id&order=category_id"));
        // The body is compared byte for byte, including the ", \n " between elements, so any
        // change in how the service formats arrays breaks this check even when the rows are right.
        QCOMPARE(r.body,
            QByteArray(R"([{"category_id":3}, )"
                       "\n "
                       R"({"category_id":9}])"));
        // A row for someone else is refused by the row rule.
        r = c.post(QStringLiteral("/rest/v1/user_selected_category"),
            QJsonDocument(QJsonObject { { "user_id", LocalService::studentId() }, { "category_id", 4 } })
                .toJson(QJsonDocument::Compact));
        // The refused insert answers 403 with the PostgreSQL insufficient-privilege code 42501.
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
    }

    void profileProceduresOfTheSignedInUser()
    {
        ServiceClient c(m_service);
        // The token is minted directly for the student, so no password sign-in is involved.
        c.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()));
        // The desktop's constant push token, registered twice, is one row of this user.
        QCOMPARE(c.rpc(QStringLiteral("register_push_token"), { { "new_token", "desktop-token" } }).status, 204);
        // The second registration of the same token must also answer 204, and the count below must
        // still be one row.
        QCOMPARE(c.rpc(QStringLiteral("register_push_token"), { { "new_token", "desktop-token" } }).status, 204);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.push_tokens WHERE user_id = '%1'")
                                   .arg(LocalService::studentId())),
            QByteArray("1"));
        const QJsonObject device { { "p_device_identifier", "gowyysf-klpplqb-ji" }, { "p_device_type", "UNKNOWN" },
            { "p_os", "Unknown OS" }, { "p_os_version", "1.0.0" }, { "p_app_version", "0.0.0" },
            { "p_device_model", "Desktop" } };
        QCOMPARE(c.rpc(QStringLiteral("log_user_device"), device).status, 204);
        QCOMPARE(c.rpc(QStringLiteral("log_user_device"), device).status, 204);
        // This count spans the whole user_devices table, not one user, so it expects a single row
        // in total after two identical logs, with the model kept.
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) || '/' || max(device_model) FROM public.user_devices")),
            QByteArray("1/Desktop"));
        // A null preference leaves the stored value alone; one row comes back.
        HttpReply r = c.rpc(
            QStringLiteral("upsert_user_preference"), { { "p_theme", "dark" }, { "p_language", QJsonValue() } });
        QCOMPARE(r.status, 200);
        // Setting p_language to null must not clear the language: it stays "np" while the theme
        // becomes "dark".
        QCOMPARE(r.array().size(), 1);
        QCOMPARE(r.array().first().toObject().value("theme").toString(), QStringLiteral("dark"));
        QCOMPARE(r.array().first().toObject().value("language").toString(), QStringLiteral("np"));
        // p_theme is left out this time, and the earlier "dark" must survive while the language
        // changes to "en".
        r = c.rpc(QStringLiteral("upsert_user_preference"), { { "p_language", "en" } });
        QCOMPARE(r.array().first().toObject().value("theme").toString(), QStringLiteral("dark"));
        QCOMPARE(r.array().first().toObject().value("language").toString(), QStringLiteral("en"));
    }

    void activityEventsAreStoredOnceEach()
    {
        ServiceClient c(m_service);
        c.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()));
        // Five events for session s1: a start, two screen views, an end that reuses the id s1, and
        // a screen view of entity type "nowhere". The reply must count four accepted and one
        // skipped, and four rows must be stored.
        const QJsonArray events {
            QJsonObject { { "event_type", "session" }, { "id", "s1" }, { "started_at", "2026-12-14T08:00:00Z" } },
            QJsonObject { { "event_type", "screen_view" }, { "session_id", "s1" }, { "entity_type", "course" },
                { "entity_id", "42" }, { "entered_at", "2026-12-14T08:00:05Z" }, { "duration_seconds", 30 } },
            QJsonObject { { "event_type", "screen_view" }, { "session_id", "s1" }, { "entity_type", "home" },
                { "entity_id", QJsonValue() }, { "entered_at", "2026-12-14T08:00:35Z" }, { "duration_seconds", 0 } },
            QJsonObject { { "event_type", "session" }, { "id", "s1" }, { "ended_at", "2026-12-14T08:01:00Z" } },
            QJsonObject { { "event_type", "screen_view" }, { "session_id", "s1" }, { "entity_type", "nowhere" },
                { "entered_at", "2026-12-14T08:00:35Z" }, { "duration_seconds", 3 } },
        };
        HttpReply r = c.rpc(QStringLiteral("flush_activity_events"), { { "p_events", events } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("accepted").toInt(), 4);
        QCOMPARE(r.object().value("skipped").toInt(), 1);
        // A resend after a lost answer stores nothing twice.
        QCOMPARE(c.rpc(QStringLiteral("flush_activity_events"), { { "p_events", events } }).status, 200);
        // After the same batch is sent twice, the user still has exactly four stored events.
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.activity_events WHERE user_id = '%1'")
                                   .arg(LocalService::studentId())),
            QByteArray("4"));
        // entity_id was sent as the JSON string "42", and the raw sql output must read 42.
        QCOMPARE(
            m_service.sql(QStringLiteral("SELECT entity_id FROM public.activity_events WHERE entity_type = 'course'")),
            QByteArray("42"));
    }

    void updatePolicyAndManifest()
    {
        ServiceClient c(m_service);
        // The filters pick the public, active desktop.update row for every version range, and
        // priority.desc with limit=1 keeps the highest-priority one.
        HttpReply r = c.get(QStringLiteral("/rest/v1/system_settings?select=config_value&config_key=eq.desktop.update"
                                           "&platform=eq.desktop&version_range=eq.*&is_active=eq.true&is_public=eq.true"
                                           "&order=priority.desc&limit=1"),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("config_value").toObject().value("version").toString(), QStringLiteral("2.2.17"));
        // The manifest row itself is not public; the server function serves it, even without headers.
        QCOMPARE(c.get(QStringLiteral("/rest/v1/system_settings?select=id&config_key=eq.desktop.manifest")).body,
            QByteArray("[]"));
        RawHttp raw(m_service.port());
        // RawHttp sends no client headers, so the manifest must be served without a token or key.
        const auto manifest = raw.request("GET", "/functions/v1/desktop-update-manifest");
        QCOMPARE(manifest.status, 200);
        // The raw reply body is a std::string, so it is converted before JSON parsing.
        const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(manifest.body)).object();
        QCOMPARE(m.value("version").toString(), QStringLiteral("2.2.17"));
        QVERIFY(m.value("platforms").toObject().contains(QStringLiteral("windows-x86_64-nsis")));
    }

    void deleteAccountRemovesTheUserAndTheirData()
    {
        // A throwaway account with a profile, interests, a push token and a stored proof.
        const QString id = QStringLiteral("00000000-0000-4000-a000-0000000000aa");
        // The throwaway account is seeded straight through SQL, without REST, across four tables,
        // all keyed by the same id.
        m_service.sql(QStringLiteral(
            "INSERT INTO auth.users (id, email, provider) VALUES ('%1', 'leaver@korvana.local', 'google');"
            "INSERT INTO public.\"user\" (id, username) VALUES ('%1', 'leaver');"
            "INSERT INTO public.user_selected_category (user_id, category_id) VALUES ('%1', 2);"
            "INSERT INTO public.push_tokens (user_id, token) VALUES ('%1', 't');")
                          .arg(id));
        ServiceClient c(m_service);
        c.setToken(m_service.accessToken(id, QStringLiteral("leaver@korvana.local")));
        const QString proof = QStringLiteral("/storage/v1/object/payment/screenshots/%1_pmt_1.jpg").arg(id);
        // The object path starts with the user's own id, and that prefix is what ties the proof to
        // its owner.
        QCOMPARE(c.post(proof, "\xFF\xD8\xFF jpeg bytes", { { "Content-Type", "image/jpeg" } }).status, 200);
        // The upload must land on disk under dataDir/storage/<bucket>/<path>, and this file is
        // checked again after the deletion.
        const QString file = m_service.dataDir() + QStringLiteral("/storage/payment/screenshots/%1_pmt_1.jpg").arg(id);
        QVERIFY(QFileInfo::exists(file));
        // Only the owner (or an admin) reads a proof.
        QCOMPARE(c.get(proof).body, QByteArray("\xFF\xD8\xFF jpeg bytes"));
        ServiceClient other(m_service);
        other.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()));
        // Another user gets 404, not 403, so the proof's existence is not revealed.
        QCOMPARE(other.get(proof).status, 404);

        HttpReply r = c.post(QStringLiteral("/functions/v1/delete-account"), {});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("success").toBool(), true);
        // The four counts are added into one number, and 0 means the account is gone from
        // auth.users, the profile, the interests and the push tokens.
        QCOMPARE(
            m_service.sql(QStringLiteral("SELECT (SELECT count(*) FROM auth.users WHERE id = '%1') + (SELECT count(*) "
                                         "FROM public.\"user\" WHERE id = '%1')"
                                         " + (SELECT count(*) FROM public.user_selected_category WHERE user_id = '%1')"
                                         " + (SELECT count(*) FROM public.push_tokens WHERE user_id = '%1')")
                              .arg(id)),
            QByteArray("0"));
        // Deleting the account must also remove the stored proof file.
        QVERIFY(!QFileInfo::exists(file));
        // Without a signed-in user nothing is deleted.
        ServiceClient anon(m_service);
        r = anon.post(QStringLiteral("/functions/v1/delete-account"), {});
        // Without a token the call answers 401 with a non-empty error message and deletes nothing.
        QCOMPARE(r.status, 401);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void embeddingPagingAndCounts()
    {
        ServiceClient c(m_service);
        // Children through the self-reference, named by the foreign-key column's constraint side.
        HttpReply r = c.get(QStringLiteral("/rest/v1/category?select=id,parent:parent_id(id,short_code)&id=eq.2"),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("parent").toObject().value("short_code").toString(), QStringLiteral("PSC"));
        // Top-level ids in order, with offset 1 and limit 2, must give 5 and 8. Content-Range
        // 1-2/5 means positions 1 to 2 of 5 rows in total.
        r = c.get(QStringLiteral("/rest/v1/category?select=id&parent_id=is.null&order=id&offset=1&limit=2"),
            { { "Prefer", "count=exact" } });
        QCOMPARE(r.body,
            QByteArray(R"([{"id":5}, )"
                       "\n "
                       R"({"id":8}])"));
        QCOMPARE(r.header("Content-Range"), QByteArray("1-2/5"));
        // HEAD returns no body, but the header must still report three children of category 1,
        // positions 0 to 2.
        r = c.send("HEAD", QStringLiteral("/rest/v1/category?parent_id=eq.1"), {}, { { "Prefer", "count=exact" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Range"), QByteArray("0-2/3"));
        // Unknown embedding or table names answer in the usual shapes.
        QCOMPARE(c.get(QStringLiteral("/rest/v1/category?select=id,nothing(id)")).object().value("code").toString(),
            QStringLiteral("PGRST200"));
        // An unknown table answers 404.
        QCOMPARE(c.get(QStringLiteral("/rest/v1/nothing")).status, 404);
    }

    // Item ranges from the Range header, with the status the hosted REST layer gives each page.
    void rangeHeaders_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<bool>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<int>("rows");
        // Five top-level categories.
        QTest::newRow("first page") << QString() << QByteArray("0-1") << true << 206 << QByteArray("0-1/5") << 2;
        QTest::newRow("all rows") << QString() << QByteArray("0-9") << true << 200 << QByteArray("0-4/5") << 5;
        QTest::newRow("open end") << QString() << QByteArray("3-") << true << 206 << QByteArray("3-4/5") << 2;
        QTest::newRow("at the end") << QString() << QByteArray("5-9") << true << 206 << QByteArray("*/5") << 0;
        QTest::newRow("past the end") << QString() << QByteArray("6-9") << true << 416 << QByteArray() << 0;
        QTest::newRow("inverted") << QString() << QByteArray("4-2") << false << 416 << QByteArray() << 0;
        // Without count=exact the total shows as *, and the status stays 200 even for a partial
        // page.
        QTest::newRow("no count") << QString() << QByteArray("0-1") << false << 200 << QByteArray("0-1/*") << 2;
        // A Range value that is not an item range is ignored, so all five rows come back.
        QTest::newRow("not items: ignored")
            << QString() << QByteArray("bytes=0-1") << false << 200 << QByteArray("0-4/*") << 5;
        // limit=1 cuts the 0-9 range down to one row, giving 0-0/5 and 206.
        QTest::newRow("limit narrows it")
            << QStringLiteral("&limit=1") << QByteArray("0-9") << true << 206 << QByteArray("0-0/5") << 1;
        // The offset alone, with no Range header, can still produce 416 when it is past the five
        // rows.
        QTest::newRow("offset past the end")
            << QStringLiteral("&offset=7") << QByteArray() << true << 416 << QByteArray() << 0;
    }

    void rangeHeaders()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(bool, count);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(int, rows);
        QList<QPair<QByteArray, QByteArray>> headers;
        // An empty range column means the request carries no Range-Unit or Range header at all.
        if (!range.isEmpty())
            headers << qMakePair(QByteArray("Range-Unit"), QByteArray("items"))
                    << qMakePair(QByteArray("Range"), range);
        if (count)
            headers << qMakePair(QByteArray("Prefer"), QByteArray("count=exact"));
        ServiceClient c(m_service);
        const HttpReply r
            = c.get(QStringLiteral("/rest/v1/category?select=id&parent_id=is.null&order=id") + query, headers);
        QCOMPARE(r.status, status);
        // A 416 reply is only checked for PGRST103, and its Content-Range and rows are not
        // examined.
        if (status == 416) {
            QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST103"));
            return;
        }
        QCOMPARE(r.header("Content-Range"), contentRange);
        QCOMPARE(r.array().size(), rows);
    }

private:
    LocalService m_service;
};

// The test runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(RestTest)
#include "tst_service_rest.moc"
