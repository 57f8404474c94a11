#pragma once

// REST query builder for tables and procedures.
//
//   auto res = co_await supabase().from("courses").select("id,title,category:categories(name)")
//                  .eq("is_published", true).in("id", QJsonArray{1, 2}).order("order").range(0, 19).exec();
//   if (res.error) throw *res.error;      // or: QJsonValue rows = res.value();
//
//   co_await supabase().from("push_tokens").upsert(row, "token").exec();
//   co_await supabase().rpc("get_courses_v2", QJsonObject{{"p_limit", 10}}).exec();
//
// request() gives the exact HTTP request without sending it. Values are quoted and percent-encoded the
// way PostgREST reads them: in `in`, `cs`, `not` and the helper cond() for `or_`, text holding commas,
// parentheses, quotes, dots, colons, blanks or backslashes is double-quoted with \" and \\ escaped.

#include "BackendError.h"
#include "HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace korvana {

class SupabaseClient;

struct PostgrestResponse {
    QJsonValue data; // rows (array), one row (object), a procedure's value, or null
    std::optional<BackendError> error;
    int status = 0;
    std::optional<qint64> count; // with select(…, Count::Exact/Estimated)

    // The data, or throws the error.
    const QJsonValue &value() const;
};

class PostgrestBuilder {
public:
    enum class Count { None, Exact, Estimated };

    PostgrestBuilder(SupabaseClient *client, QString path); // path below /rest/v1/: "table" or "rpc/name"

    // Reads (and, after a write, the columns to return).
    PostgrestBuilder &select(
        const QString &columns = QStringLiteral("*"), Count count = Count::None, bool head = false);
    // Writes.
    PostgrestBuilder &insert(const QJsonValue &rows);
    PostgrestBuilder &upsert(const QJsonValue &rows, const QString &onConflict = {}, bool ignoreDuplicates = false);
    PostgrestBuilder &update(const QJsonObject &values);
    PostgrestBuilder &remove(); // DELETE

    // Filters.
    PostgrestBuilder &eq(const QString &column, const QJsonValue &value);
    PostgrestBuilder &neq(const QString &column, const QJsonValue &value);
    PostgrestBuilder &gt(const QString &column, const QJsonValue &value);
    PostgrestBuilder &gte(const QString &column, const QJsonValue &value);
    PostgrestBuilder &lt(const QString &column, const QJsonValue &value);
    PostgrestBuilder &lte(const QString &column, const QJsonValue &value);
    PostgrestBuilder &is(const QString &column, const QJsonValue &value); // null, true or false
    PostgrestBuilder &in(const QString &column, const QJsonArray &values);
    PostgrestBuilder &cs(const QString &column, const QJsonValue &value); // array, object or literal text
    // `filters` is PostgREST's own list ("status.eq.open,id.in.(1,2)"); build items with cond().
    PostgrestBuilder &or_(const QString &filters, const QString &referencedTable = {});
    // `value` as text is the operand as written ("(1,2)" for `in`); a list or other value is formatted
    // and quoted like in(), cs() and eq().
    PostgrestBuilder &not_(const QString &column, const QString &op, const QJsonValue &value);
    PostgrestBuilder &filter(const QString &column, const QString &op, const QString &rawValue);

    // Order, pages, shape of the answer.
    PostgrestBuilder &order(const QString &column, bool ascending = true, std::optional<bool> nullsFirst = {},
        const QString &referencedTable = {});
    PostgrestBuilder &limit(int count, const QString &referencedTable = {});
    PostgrestBuilder &range(int from, int to, const QString &referencedTable = {});
    PostgrestBuilder &single(); // exactly one row, else an error (406, PGRST116)
    PostgrestBuilder &maybeSingle(); // at most one row; none gives null data

    PostgrestBuilder &header(const QByteArray &name, const QByteArray &value);

    // One condition of an or_() list, quoted: cond("title", "eq", "a,b") == "title.eq.\"a,b\"".
    static QString cond(const QString &column, const QString &op, const QJsonValue &value);
    // The text of one value inside a PostgREST list, quoted where needed.
    static QString quoteListItem(const QJsonValue &value);
    static QString plainValue(const QJsonValue &value);
    static QString formatOperand(const QString &op, const QJsonValue &value);

    HttpRequest request() const;
    QCoro::Task<PostgrestResponse> exec() const;

private:
    friend class SupabaseClient;
    static QCoro::Task<PostgrestResponse> run(PostgrestBuilder b);
    void addParam(const QString &key, const QString &value);
    void setParam(const QString &key, const QString &value);
    void addPrefer(const QString &item);

    SupabaseClient *m_client;
    QString m_path;
    QByteArray m_method = "GET";
    QList<QPair<QString, QString>> m_params;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QStringList m_prefer;
    QByteArray m_body;
    bool m_hasBody = false;
    bool m_single = false;
    bool m_maybeSingle = false;
    bool m_rpc = false;
};

} // namespace korvana
