// The REST face of the local service against a real PostgreSQL: reads, writes, procedures and the
// row-level rules that decide what each caller sees.
#include "LocalService.h"
#include "ServiceClient.h"

#include <QtTest>

using namespace korvana::test;

class RestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void anonymousReadsTheCategoryTree()
    {
        ServiceClient c(m_service);
        const HttpReply r = c.get(QStringLiteral(
            "/rest/v1/"
            "category?select=id,parent_id,name:category_name,order,image_path&order=order.asc.nullslast,id.asc"));
        QCOMPARE(r.status, 200);
        const QJsonArray rows = r.array();
        QCOMPARE(rows.size(), 12); // hidden and deleted rows are filtered by the row rules
        QCOMPARE(
            rows.first().toObject().value("name").toObject().value("np").toString(), QStringLiteral("लोक सेवा आयोग"));
        QVERIFY(rows.first().toObject().contains("image_path"));
        QVERIFY(!rows.first().toObject().contains("category_name"));
    }

    void passwordSignInReadsOwnProfileOnly()
    {
        ServiceClient c(m_service);
        QVERIFY(c.signIn(LocalService::adminEmail(), m_service.adminPassword()));
        QCOMPARE(c.userId(), LocalService::adminId());
        HttpReply r = c.get(QStringLiteral("/rest/v1/user?select=role&id=eq.") + c.userId(),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("role").toString(), QStringLiteral("admin"));
        r = c.get(QStringLiteral("/rest/v1/user?select=id"));
        QCOMPARE(r.array().size(), 1);
        // Another user's profile is invisible: a single-row read finds nothing.
        r = c.get(QStringLiteral("/rest/v1/user?select=id&id=eq.") + LocalService::studentId(),
            { { "Accept", "application/vnd.pgrst.object+json" } });
        QCOMPARE(r.status, 406);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST116"));
    }

    void procedureWithDefaultsAndUnknownProcedure()
    {
        ServiceClient c(m_service);
        HttpReply r = c.rpc(QStringLiteral("get_resolved_settings"), {});
        QCOMPARE(r.status, 200);
        bool reviewer = false;
        for (const auto &row : r.array())
            if (row.toObject().value("key").toString() == QStringLiteral("auth.reviewer_mode"))
                reviewer = row.toObject().value("value").toBool();
        QVERIFY(reviewer);
        r = c.rpc(QStringLiteral("no_such_procedure"), { { "p_x", 1 } });
        QCOMPARE(r.status, 404);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST202"));
    }

    void insertAndInterestsUnderRowRules()
    {
        ServiceClient c(m_service);
        QVERIFY(c.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword()));
        HttpReply r = c.rpc(QStringLiteral("update_user_interests"), { { "category_ids", QJsonArray { 3, 9 } } });
        QCOMPARE(r.status, 200);
        r = c.get(QStringLiteral("/rest/v1/user_selected_category?select=category_id&order=category_id"));
        QCOMPARE(r.body,
            QByteArray(R"([{"category_id":3}, )"
                       "\n "
                       R"({"category_id":9}])"));
        // A row for someone else is refused by the row rule.
        r = c.post(QStringLiteral("/rest/v1/user_selected_category"),
            QJsonDocument(QJsonObject { { "user_id", LocalService::studentId() }, { "category_id", 4 } })
                .toJson(QJsonDocument::Compact));
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
    }

private:
    LocalService m_service;
};

QTEST_GUILESS_MAIN(RestTest)
#include "tst_service_rest.moc"
