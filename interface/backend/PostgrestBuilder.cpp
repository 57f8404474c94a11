/*
 * Builds PostgREST HTTP requests from chained calls and sends them. Filter, order and paging calls
 * collect ordered query parameters, write calls set the method and a JSON body, and select, upsert
 * and count options add Prefer items. request() turns this state into an HttpRequest with the
 * client's endpoint and auth headers. exec() copies the builder into a coroutine that awaits the
 * session, sends the request and maps the answer into a PostgrestResponse with data, error, status
 * and count.
 */
#include "PostgrestBuilder.h"

#include "JsonText.h"
#include "SupabaseClient.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>

namespace korvana {

namespace {
const QString kSelect = QStringLiteral("select");

// Example: "a b&c" becomes "a%20b%26c", while "(1,2)" is kept as written. Letters, digits and -._~
// are never encoded either.
QByteArray encode(const QString &s)
{
    // Keep PostgREST's own punctuation readable; everything else (quotes, blanks, &, =, +, non-ASCII) is encoded.
    return QUrl::toPercentEncoding(s, QByteArrayLiteral(",()*:!"));
}

bool needsListQuotes(const QString &s)
{
    // Empty text is quoted, so the item is "" rather than nothing between two commas.
    if (s.isEmpty())
        return true;
    for (const QChar c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('(')
            || c == QLatin1Char(')') || c == QLatin1Char('"') || c == QLatin1Char('\\') || c.isSpace())
            return true;
    return false;
}

QString quoted(QString s)
{
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString arrayItem(const QJsonValue &v)
{
    // Items of a PostgreSQL array literal.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("NULL");
    const QString s = PostgrestBuilder::plainValue(v);
    if (!v.isString())
        return s;
    // Empty strings and strings equal to null in any case are quoted, so they read as text rather
    // than NULL; numbers and booleans are never quoted. Example: ["x y", null, 3] gives the items
    // "x y", NULL and 3.
    bool needs = s.isEmpty() || s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    for (const QChar c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('"')
            || c == QLatin1Char('\\') || c.isSpace())
            needs = true;
    return needs ? quoted(s) : s;
}

QString cleanColumns(const QString &columns)
{
    // Blanks outside quoted names mean nothing to PostgREST; drop them as the reference client does.
    QString out;
    // Tracks whether the current character lies inside a quoted name. Example: id, "my col" gives
    // id,"my col".
    bool inQuotes = false;
    for (const QChar c : columns) {
        if (c.isSpace() && !inQuotes)
            continue;
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        out += c;
    }
    return out;
}

QJsonValue parseJson(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue::Null;
    // Scalar answers too (a procedure returning text or a number); what is not JSON stays text.
    bool ok = false;
    const QJsonValue v = json::parse(body, &ok);
    return ok ? v : QJsonValue(QString::fromUtf8(body));
}
} // namespace

const QJsonValue &PostgrestResponse::value() const
{
    // Throws a copy of the stored error. Without an error, the data is returned by reference and
    // lives as long as the response.
    if (error)
        throw *error;
    return data;
}

PostgrestBuilder::PostgrestBuilder(SupabaseClient *client, QString path)
    : m_client(client)
    , m_path(std::move(path))
{
}

void PostgrestBuilder::addParam(const QString &key, const QString &value)
{
    // Appends even when the key already exists, so two filters on one column both reach the query.
    m_params.append({ key, value });
}

void PostgrestBuilder::setParam(const QString &key, const QString &value)
{
    // Replaces the first parameter with this key in place, keeping its position, so the last call
    // wins. Only a new key is appended.
    for (auto &p : m_params)
        if (p.first == key) {
            p.second = value;
            return;
        }
    m_params.append({ key, value });
}

void PostgrestBuilder::addPrefer(const QString &item)
{
    if (!m_prefer.contains(item))
        m_prefer.append(item);
}

PostgrestBuilder &PostgrestBuilder::select(const QString &columns, Count count, bool head)
{
    // Empty columns mean *. head turns only a GET into HEAD, so a select after insert keeps POST
    // and just names the columns to return.
    setParam(kSelect, cleanColumns(columns.isEmpty() ? QStringLiteral("*") : columns));
    if (count == Count::Exact)
        addPrefer(QStringLiteral("count=exact"));
    else if (count == Count::Estimated)
        addPrefer(QStringLiteral("count=estimated"));
    if (head && m_method == "GET")
        m_method = "HEAD";
    return *this;
}

PostgrestBuilder &PostgrestBuilder::insert(const QJsonValue &rows)
{
    m_method = "POST";
    m_body = json::compact(rows);
    m_hasBody = true;
    return *this;
}

PostgrestBuilder &PostgrestBuilder::upsert(const QJsonValue &rows, const QString &onConflict, bool ignoreDuplicates)
{
    insert(rows);
    addPrefer(ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                               : QStringLiteral("resolution=merge-duplicates"));
    if (!onConflict.isEmpty())
        setParam(QStringLiteral("on_conflict"), cleanColumns(onConflict));
    return *this;
}

PostgrestBuilder &PostgrestBuilder::update(const QJsonObject &values)
{
    m_method = "PATCH";
    m_body = QJsonDocument(values).toJson(QJsonDocument::Compact);
    m_hasBody = true;
    return *this;
}

PostgrestBuilder &PostgrestBuilder::remove()
{
    m_method = "DELETE";
    return *this;
}

QString PostgrestBuilder::plainValue(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers inside the bound print with no exponent or fraction: 1e15 gives
        // 1000000000000000 and 3.0 gives 3. Other numbers get 17 significant digits, so 0.1 gives
        // 0.10000000000000001.
        if (std::floor(d) == d && std::fabs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(json::compact(v));
    default:
        return QStringLiteral("null");
    }
}

QString PostgrestBuilder::quoteListItem(const QJsonValue &v)
{
    const QString s = plainValue(v);
    // Only strings are ever quoted; a number or boolean is written exactly as plainValue gives it.
    if (v.isString() && needsListQuotes(s))
        return quoted(s);
    return s;
}

QString PostgrestBuilder::formatOperand(const QString &op, const QJsonValue &value)
{
    // Example: in with ["a,b", 2] gives ("a,b",2), with the first item quoted by quoteListItem.
    if (op == QLatin1String("in")) {
        QStringList items;
        for (const QJsonValue &v : value.toArray())
            items << quoteListItem(v);
        return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // Containment and overlap take a PostgreSQL array literal in braces when given a list. An
    // object or text goes through plainValue, which writes objects as compact JSON.
    if (op == QLatin1String("cs") || op == QLatin1String("cd") || op == QLatin1String("ov")) {
        if (value.isArray()) {
            QStringList items;
            for (const QJsonValue &v : value.toArray())
                items << arrayItem(v);
            return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
        }
        return plainValue(value);
    }
    return plainValue(value);
}

QString PostgrestBuilder::cond(const QString &column, const QString &op, const QJsonValue &value)
{
    QString operand;
    // The value of every other operator is quoted like a list item, because cond() output sits
    // inside an or_() list.
    if (op == QLatin1String("in") || op == QLatin1String("cs") || op == QLatin1String("cd")
        || op == QLatin1String("ov"))
        operand = formatOperand(op, value);
    else
        operand = quoteListItem(value);
    return column + QLatin1Char('.') + op + QLatin1Char('.') + operand;
}

PostgrestBuilder &PostgrestBuilder::filter(const QString &column, const QString &op, const QString &rawValue)
{
    addParam(column, op + QLatin1Char('.') + rawValue);
    return *this;
}

PostgrestBuilder &PostgrestBuilder::eq(const QString &c, const QJsonValue &v)
{
    // Top-level comparisons send the value unquoted: eq("title", "a,b") gives title=eq.a,b.
    return filter(c, QStringLiteral("eq"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::neq(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("neq"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::gt(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("gt"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::gte(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("gte"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::lt(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("lt"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::lte(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("lte"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::is(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("is"), plainValue(v));
}
PostgrestBuilder &PostgrestBuilder::in(const QString &c, const QJsonArray &values)
{
    return filter(c, QStringLiteral("in"), formatOperand(QStringLiteral("in"), values));
}
PostgrestBuilder &PostgrestBuilder::cs(const QString &c, const QJsonValue &v)
{
    return filter(c, QStringLiteral("cs"), formatOperand(QStringLiteral("cs"), v));
}

PostgrestBuilder &PostgrestBuilder::or_(const QString &filters, const QString &referencedTable)
{
    // Example: or_("a.eq.1,b.eq.2", "items") adds items.or=(a.eq.1,b.eq.2). The filters text is
    // not quoted.
    const QString key = referencedTable.isEmpty() ? QStringLiteral("or") : referencedTable + QStringLiteral(".or");
    addParam(key, QLatin1Char('(') + filters + QLatin1Char(')'));
    return *this;
}

PostgrestBuilder &PostgrestBuilder::not_(const QString &column, const QString &op, const QJsonValue &value)
{
    // Text is already in the filter grammar ("(1,2)", "{a,b}"): sent as written, as the client library does.
    if (value.isString())
        return filter(column, QStringLiteral("not.") + op, value.toString());
    return filter(column, QStringLiteral("not.") + op, formatOperand(op, value));
}

PostgrestBuilder &PostgrestBuilder::order(
    const QString &column, bool ascending, std::optional<bool> nullsFirst, const QString &referencedTable)
{
    const QString key
        = referencedTable.isEmpty() ? QStringLiteral("order") : referencedTable + QStringLiteral(".order");
    // Example: order("a") followed by order("b", false, true) gives the single parameter
    // order=a.asc,b.desc.nullsfirst. Without nullsFirst, neither suffix is added.
    QString item = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    if (nullsFirst)
        item += *nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
    for (auto &p : m_params)
        if (p.first == key) {
            p.second += QLatin1Char(',') + item;
            return *this;
        }
    addParam(key, item);
    return *this;
}

PostgrestBuilder &PostgrestBuilder::limit(int count, const QString &referencedTable)
{
    setParam(referencedTable.isEmpty() ? QStringLiteral("limit") : referencedTable + QStringLiteral(".limit"),
        QString::number(count));
    return *this;
}

PostgrestBuilder &PostgrestBuilder::range(int from, int to, const QString &referencedTable)
{
    const QString prefix = referencedTable.isEmpty() ? QString() : referencedTable + QLatin1Char('.');
    setParam(prefix + QStringLiteral("offset"), QString::number(from));
    // Both bounds are inclusive: range(0, 19) sets offset=0 and limit=20, replacing any earlier
    // limit for the same table.
    setParam(prefix + QStringLiteral("limit"), QString::number(to - from + 1));
    return *this;
}

PostgrestBuilder &PostgrestBuilder::single()
{
    // single and maybeSingle exclude each other; the later call decides.
    m_single = true;
    m_maybeSingle = false;
    return *this;
}

PostgrestBuilder &PostgrestBuilder::maybeSingle()
{
    m_maybeSingle = true;
    m_single = false;
    return *this;
}

PostgrestBuilder &PostgrestBuilder::header(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({ name, value });
    return *this;
}

HttpRequest PostgrestBuilder::request() const
{
    HttpRequest r;
    r.method = m_method;
    QUrl url = m_client->endpoint(QStringLiteral("/rest/v1/") + m_path);
    QStringList parts;
    for (const auto &p : m_params)
        parts << QString::fromLatin1(encode(p.first) + '=' + encode(p.second));
    // The pieces are already percent-encoded, so the query is set as one string in StrictMode.
    // This keeps the parameter order and the choices made by encode().
    if (!parts.isEmpty())
        url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    r.url = url;
    r.headers = m_client->authHeaders();

    // maybeSingle on GET or HEAD keeps the array Accept, and execRequest narrows the result to one
    // row. On other methods it asks for an object, and execRequest maps a 406 for zero rows to
    // null.
    const bool objectAccept = m_single || (m_maybeSingle && m_method != "GET" && m_method != "HEAD");
    r.headers.append(qMakePair(QByteArray("Accept"),
        objectAccept ? QByteArray("application/vnd.pgrst.object+json") : QByteArray("application/json")));
    QStringList prefer = m_prefer;
    const bool write = m_method == "POST" || m_method == "PATCH" || m_method == "DELETE";
    // Writes that are not procedure calls say whether rows come back: a select parameter asks for
    // the representation, and otherwise the answer is minimal. This item goes first, so an upsert
    // with select sends Prefer: return=representation,resolution=merge-duplicates.
    if (write && !m_rpc) {
        bool returning = false;
        for (const auto &p : m_params)
            returning |= p.first == kSelect;
        prefer.prepend(returning ? QStringLiteral("return=representation") : QStringLiteral("return=minimal"));
    }
    if (!prefer.isEmpty())
        r.headers.append(qMakePair(QByteArray("Prefer"), prefer.join(QLatin1Char(',')).toLatin1()));
    if (m_hasBody) {
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        r.body = m_body;
    }
    r.headers.append(m_headers);
    return r;
}

static QCoro::Task<PostgrestResponse> execRequest(HttpRequest req, bool maybeSingle)
{
    const HttpResponse res = co_await http().send(req);
    PostgrestResponse out;
    out.status = res.status;
    // Status 0 means no HTTP answer arrived. The transport's error text, or a default, becomes the
    // error, and timedOut is passed on.
    if (res.status == 0) {
        BackendError e(res.networkError.isEmpty() ? QStringLiteral("Network request failed") : res.networkError);
        e.timedOut = res.timedOut;
        out.error = e;
        co_return out;
    }
    const QByteArray range = res.header("Content-Range");
    // Content-Range 0-9/42 gives count 42; a total of * leaves count empty. It is read before the
    // status check, so error answers carry it too.
    const int slash = range.indexOf('/');
    if (slash >= 0 && range.mid(slash + 1) != "*")
        out.count = range.mid(slash + 1).toLongLong();

    if (!res.ok()) {
        BackendError e = BackendError::fromBody(res.body, res.status);
        // A non-GET maybeSingle request that matched no row is not an error: a 406 whose details
        // mention 0 rows becomes null data with status 200.
        if (maybeSingle && req.method != "GET" && res.status == 406 && e.details.contains(QLatin1String("0 rows"))) {
            out.data = QJsonValue::Null;
            out.status = 200;
            co_return out;
        }
        out.error = e;
        co_return out;
    }
    out.data = req.method == "HEAD" ? QJsonValue::Null : parseJson(res.body);
    // maybeSingle reads are narrowed here. No rows give null and one row gives that row. More rows
    // give a PGRST116 error with status 406 and null data.
    if (maybeSingle && req.method == "GET" && out.data.isArray()) {
        const QJsonArray rows = out.data.toArray();
        if (rows.size() > 1) {
            BackendError e(QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                QStringLiteral("PGRST116"), 406);
            e.details = QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row")
                            .arg(rows.size());
            out.error = e;
            out.data = QJsonValue::Null;
            out.status = 406;
        } else {
            out.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.at(0);
        }
    }
    co_return out;
}

QCoro::Task<PostgrestResponse> PostgrestBuilder::run(PostgrestBuilder b)
{
    // Like the reference client: wait for the restored session and refresh an expiring token first.
    co_await b.m_client->auth().getSession();
    // request() is built only after the session await, so authHeaders reflect a restored or
    // refreshed session.
    co_return co_await execRequest(b.request(), b.m_maybeSingle);
}

QCoro::Task<PostgrestResponse> PostgrestBuilder::exec() const
{
    // run takes the builder by value, so the coroutine keeps its own copy and this builder may go
    // away before the task finishes.
    return run(*this);
}

} // namespace korvana
