/*
 * Reads and writes a user's preferences on the Supabase backend. fetchUserPreferences selects the
 * user's category ids and reshapes them into one record. userPreferencesQuery wraps that fetch in
 * QueryOptions keyed by user. upsertUserPreference calls the upsert_user_preference procedure and
 * reduces its result to one row. The PostgrestBuilder helpers live outside the coroutines.
 */
#include "PreferenceOperations.h"

#include "SupabaseClient.h"

#include <QJsonArray>

namespace korvana::frame {

namespace {

// Built outside the coroutines: GCC 12 rejects braced initialisers inside coroutine bodies.
PostgrestBuilder selectedCategoriesCall(const QString &userId)
{
    return supabase()
        .from(QStringLiteral("user_selected_category"))
        .select(QStringLiteral("category_id"))
        .eq(QStringLiteral("user_id"), userId);
}

QJsonValue preferencesRecord(const QJsonValue &rows)
{
    // For example, [{"category_id":3},{"category_id":5}] gives {"selectedCategoryIds":[3,5]},
    // while zero rows give null rather than an empty list.
    QJsonArray ids;
    for (const QJsonValue &row : rows.toArray())
        ids.append(row.toObject().value(QLatin1String("category_id")));
    if (ids.isEmpty())
        return QJsonValue(QJsonValue::Null);
    return QJsonObject { { QStringLiteral("selectedCategoryIds"), ids } };
}

PostgrestBuilder upsertCall(const std::optional<QString> &theme, const std::optional<QString> &language)
{
    // An empty optional is sent as JSON null.
    const QJsonObject args {
        { QStringLiteral("p_theme"), theme ? QJsonValue(*theme) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("p_language"), language ? QJsonValue(*language) : QJsonValue(QJsonValue::Null) },
    };
    return supabase().rpc(QStringLiteral("upsert_user_preference"), args);
}

// The procedure's result may come as an array of rows or as a single object. An empty array gives
// an empty object.
QJsonObject firstRow(const QJsonValue &value)
{
    if (value.isArray())
        return value.toArray().isEmpty() ? QJsonObject() : value.toArray().first().toObject();
    return value.toObject();
}

} // namespace

QCoro::Task<QJsonValue> fetchUserPreferences(QString userId)
{
    const PostgrestResponse res = co_await selectedCategoriesCall(userId).exec();
    co_return preferencesRecord(res.value()); // value() throws the call's error
}

QueryOptions userPreferencesQuery(const QString &userId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("user-preferences"), userId };
    // The id is captured by value, so the function stays valid after this returns.
    o.fn = [userId]() { return fetchUserPreferences(userId); };
    // An empty user id disables the query, so no fetch runs without a user.
    o.enabled = !userId.isEmpty();
    return o;
}

QCoro::Task<QJsonObject> upsertUserPreference(std::optional<QString> theme, std::optional<QString> language)
{
    const PostgrestResponse res = co_await upsertCall(theme, language).exec();
    co_return firstRow(res.value());
}

} // namespace korvana::frame
