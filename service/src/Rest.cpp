/*
 * Serves the gateway's REST face: table reads, table writes and function calls, each turned into
 * SQL built from the query string, the Prefer, Accept and Range headers and the JSON body. Reads
 * and function calls go through query(), whose callback builds the answer once the database has
 * replied; writes run through db_->runChecked and answer directly. Tables and functions are looked
 * up in the cached catalogue, which is reloaded only on a worker thread (NeedsWorker otherwise).
 * Function-call SQL is cached per catalogue under a key made of the function name and the argument
 * names.
 */
#include "Gateway.h"
#include "RestQuery.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cctype>
#include <set>

namespace korvana::service {

namespace {

// returning defaults to "minimal" when no Prefer asks otherwise; returningGiven tells that default
// from an explicit choice.
struct Prefer {
    std::string returning = "minimal";
    bool returningGiven = false;
    std::string count;
    std::string resolution;
};

// Splits every Prefer header on commas and trims spaces from each token; a later token of the same
// kind overwrites an earlier one, and unknown tokens are ignored. Example: "return=representation,
// count=exact" gives returning "representation" and count "exact".
Prefer parsePrefer(const http::Request &req)
{
    Prefer p;
    for (auto [it, end] = req.headers.equal_range("Prefer"); it != end; ++it) {
        std::string all = it->second;
        size_t start = 0;
        // start can equal size after a trailing comma, which yields one empty token that matches
        // nothing.
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            std::string tok = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            tok.erase(0, tok.find_first_not_of(' '));
            // On an all-space token the first erase empties it, and find_last_not_of's npos + 1
            // wraps to 0, so this erase does nothing.
            tok.erase(tok.find_last_not_of(' ') + 1);
            if (tok.rfind("return=", 0) == 0) {
                p.returning = tok.substr(7);
                p.returningGiven = true;
            } else if (tok.rfind("count=", 0) == 0) {
                p.count = tok.substr(6);
            } else if (tok.rfind("resolution=", 0) == 0) {
                p.resolution = tok.substr(11);
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return p;
}

bool wantsSingle(const http::Request &req)
{
    // A substring test, so the media type counts anywhere in Accept, among other types or with
    // parameters.
    return req.header("Accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

ApiError singleError(size_t rows)
{
    return ApiError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
        "The result contains " + std::to_string(rows) + " rows");
}

// json_agg text of one row → that row.
std::string unwrapSingle(const std::string &arrayText)
{
    const size_t a = arrayText.find('[');
    const size_t b = arrayText.rfind(']');
    return arrayText.substr(a + 1, b - a - 1);
}

// The query string only: a form-encoded body must never turn into filters.
std::multimap<std::string, std::string> paramsOf(const http::Request &req)
{
    std::multimap<std::string, std::string> out;
    // Parsed from the raw target rather than req.params, which also holds urlencoded body fields.
    if (const size_t q = req.target.find('?'); q != std::string::npos)
        http::parseQueryInto(std::string_view(req.target).substr(q + 1), out);
    return out;
}

// "Range: 0-9" (with "Range-Unit: items") → offset and limit. Like the hosted REST layer, a value that
// does not parse is ignored and an inverted one is refused.
void applyRangeHeader(const http::Request &req, std::optional<long long> &limit, std::optional<long long> &offset)
{
    // The "items=" prefix is optional. Example: "items=5-14" gives offset 5 and limit 10, "5-"
    // gives offset 5 and no limit, and "-3" or "abc" leaves both unset.
    std::string range = req.header("Range");
    if (range.rfind("items=", 0) == 0)
        range = range.substr(6);
    const size_t dash = range.find('-');
    auto digits = [](const std::string &s) {
        // At most 17 digits, so std::stoll cannot overflow.
        return !s.empty() && s.size() < 18
            && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (dash == std::string::npos || !digits(range.substr(0, dash)))
        return;
    const std::string upper = range.substr(dash + 1);
    if (!upper.empty() && !digits(upper))
        return;
    const long long from = std::stoll(range.substr(0, dash));
    if (!upper.empty()) {
        const long long to = std::stoll(upper);
        if (to < from)
            throw ApiError(416, "PGRST103", "Requested range not satisfiable",
                "The lower boundary must be lower than or equal to the upper boundary in the Range header.");
        limit = to - from + 1;
    }
    offset = from;
}

} // namespace

// Tries the cached catalogue first. On a miss on the loop thread it throws NeedsWorker, so the
// handler reruns on a worker, where catalogue(true, name) reloads before a second lookup. The
// Table is looked up in cat, so callers keep cat alive while they use the returned Table.
const Table &Gateway::requireTable(
    const std::string &name, std::shared_ptr<const Catalogue> &cat, http::EventLoop *loop)
{
    cat = catalogue();
    if (!cat->table(name)) {
        if (loop)
            throw http::NeedsWorker(); // reloading the catalogue waits on PostgreSQL
        cat = catalogue(true, name);
    }
    if (const Table *t = cat->table(name))
        return *t;
    throw ApiError(404, "42P01", "relation \"public." + name + "\" does not exist", {},
        "Check the table name; only tables of the public schema are exposed.");
}

void Gateway::restRead(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    const std::string name = req.matches[1];
    std::shared_ptr<const Catalogue> cat;
    const Table &table = requireTable(name, cat, req.loop);
    const RestQuery query = RestQuery::parse(paramsOf(req));
    const Prefer prefer = parsePrefer(req);

    std::optional<long long> limit, offset;
    applyRangeHeader(req, limit, offset);

    Params p;
    SqlBuilder b(*cat, query);
    const std::string list = b.selectList(table, "t0", query.select, "", p);
    const std::string from = " FROM public." + quoteIdent(table.name) + " AS t0 WHERE ";
    // One statement returns the page as JSON array text together with its row count, paging inside
    // before aggregating. The WHERE is joined with AND, so b.where and b.innerJoins must each
    // yield a complete condition.
    std::string sql = "SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*) FROM (SELECT " + list + from
        + b.where(table, "t0", "", p) + " AND " + b.innerJoins(table, "t0", query.select, "", p)
        + b.orderBy(table, "t0", "") + b.paging("", p, limit, offset) + ") _r";
    std::vector<Statement> statements { { sql, p.values } };
    const bool counting = prefer.count == "exact" || prefer.count == "estimated" || prefer.count == "planned";
    // Any of the three count modes runs the same count(*) of the filtered rows without paging. It
    // uses fresh Params and a fresh builder because it is a separate statement with its own
    // placeholders.
    if (counting) {
        Params pc;
        SqlBuilder bc(*cat, query);
        statements.push_back({ "SELECT count(*) FROM public." + quoteIdent(table.name) + " AS t0 WHERE "
                + bc.where(table, "t0", "", pc) + " AND " + bc.innerJoins(table, "t0", query.select, "", pc),
            pc.values });
    }
    // The row number the page starts at, used for Content-Range: the Range header's offset if
    // given, else the query's top-level offset, else 0.
    const long long first = offset.value_or(query.levels.at("").offset.value_or(0));
    // true asks for a read-only transaction, as rpc() does for GET; the callback runs after the
    // database answers.
    this->query(req, res, caller.identity, std::move(statements), true,
        [this, caller, counting, first, single = wantsSingle(req)](const Outcome &out, http::Response &answer) {
            if (!out.ok())
                raise(*out.error, caller);
            // Column 1 of the first row is the count(*) of the rows on the page.
            const size_t rows = std::stoul(out.results[0].text(0, 1));
            const std::string total = counting ? out.results[1].text() : "*";
            // With a known total: a page past the end is refused, a part of the rows is "partial content".
            int status = 200;
            // Example: with 15 rows in all, a first row of 20 is refused with 416, and a page of
            // 10 rows gives 206.
            if (counting) {
                const long long all = std::stoll(total);
                if (first > all)
                    throw ApiError(416, "PGRST103", "Requested range not satisfiable",
                        "An offset of " + std::to_string(first) + " was requested, but there are only " + total
                            + " rows.");
                if (static_cast<long long>(rows) < all)
                    status = 206;
            }
            answer.setHeader("Content-Range",
                rows == 0 ? "*/" + total
                          : std::to_string(first) + "-" + std::to_string(first + rows - 1) + "/" + total);
            if (single) {
                if (rows != 1)
                    throw singleError(rows);
                sendJson(answer, 200, unwrapSingle(out.results[0].text()));
                // Set after sendJson so that it replaces the type sendJson set, since setHeader
                // replaces any earlier value.
                answer.setHeader("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
                return;
            }
            sendJson(answer, status, out.results[0].text());
        });
}

void Gateway::restWrite(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    const std::string name = req.matches[1];
    std::shared_ptr<const Catalogue> cat;
    const Table &table = requireTable(name, cat, req.loop);
    const RestQuery query = RestQuery::parse(paramsOf(req));
    const Prefer prefer = parsePrefer(req);
    const bool single = wantsSingle(req);
    // A single object implies returning the rows, because the object is taken from them.
    const bool representation = prefer.returning == "representation" || single;
    const std::string qualified = "public." + quoteIdent(table.name);

    Params p;
    SqlBuilder b(*cat, query);
    std::string write;
    int okStatus = 200;
    if (req.method == "POST" || req.method == "PATCH") {
        const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        if (body.isNull() || (!body.isObject() && !body.isArray()))
            throw ApiError(400, "PGRST102", "Empty or invalid json");
        std::vector<std::string> columns = query.columns;
        // Without ?columns, the columns are the union of the keys of every object, in the order
        // first seen. Example: [{"a":1},{"a":2,"b":3}] gives a, b.
        if (!query.hasColumns) {
            std::set<std::string> seen;
            auto addKeys = [&](const QJsonObject &o) {
                for (auto it = o.begin(); it != o.end(); ++it)
                    if (seen.insert(it.key().toStdString()).second)
                        columns.push_back(it.key().toStdString());
            };
            if (body.isObject()) {
                addKeys(body.object());
            } else {
                for (const auto &v : body.array()) {
                    if (!v.isObject())
                        throw ApiError(400, "PGRST102", "All object keys must match");
                    addKeys(v.toObject());
                }
            }
        }
        // Every column is checked against the table before any SQL names it.
        for (const auto &c : columns)
            if (!table.hasColumn(c))
                throw ApiError(400, "PGRST204",
                    "Could not find the '" + c + "' column of '" + table.name + "' in the schema cache");
        std::string cols, vals;
        for (const auto &c : columns) {
            cols += (cols.empty() ? "" : ", ") + quoteIdent(c);
            vals += (vals.empty() ? "" : ", ") + std::string("_v.") + quoteIdent(c);
        }
        if (req.method == "POST") {
            okStatus = 201;
            // A lone object is wrapped in a one-element array so json_populate_recordset takes
            // both forms; the body text travels as a parameter.
            const std::string rows = body.isArray() ? req.body : "[" + req.body + "]";
            if (columns.empty()) {
                // With no columns named, one row of column defaults is inserted.
                write = "INSERT INTO " + qualified + " AS t0 DEFAULT VALUES";
            } else {
                write = "INSERT INTO " + qualified + " AS t0 (" + cols + ") SELECT " + vals
                    + " FROM json_populate_recordset(NULL::" + qualified + ", " + p.add(rows) + "::json) AS _v";
            }
            if (!prefer.resolution.empty()) {
                // The conflict target is ?on_conflict, or the primary key when that is absent.
                std::vector<std::string> target = query.onConflict.empty() ? table.primaryKey : query.onConflict;
                for (const auto &c : target)
                    if (!table.hasColumn(c))
                        throw unknownColumn(table, c);
                if (target.empty())
                    throw ApiError(400, "PGRST100", "on_conflict is required for a table without a primary key");
                std::string t;
                for (const auto &c : target)
                    t += (t.empty() ? "" : ", ") + quoteIdent(c);
                // With no columns there is nothing to merge, so merge-duplicates also becomes DO
                // NOTHING.
                if (prefer.resolution == "ignore-duplicates" || columns.empty()) {
                    write += " ON CONFLICT (" + t + ") DO NOTHING";
                } else if (prefer.resolution == "merge-duplicates") {
                    std::string set;
                    for (const auto &c : columns)
                        set += (set.empty() ? "" : ", ") + quoteIdent(c) + " = EXCLUDED." + quoteIdent(c);
                    write += " ON CONFLICT (" + t + ") DO UPDATE SET " + set;
                } else {
                    throw parseError("unknown resolution " + prefer.resolution);
                }
            }
        } else {
            if (!body.isObject())
                throw ApiError(400, "PGRST102", "PATCH takes one object");
            // An empty object updates nothing, and the database is never called: the answer is
            // "[]" with 200, or 204.
            if (columns.empty()) {
                sendJson(res, representation ? 200 : 204, representation ? "[]" : "");
                return;
            }
            std::string set;
            for (const auto &c : columns)
                set += (set.empty() ? "" : ", ") + quoteIdent(c) + " = _v." + quoteIdent(c);
            // json_populate_record turns the object into one row _v; only the named columns are
            // set from it, on the rows the filters select.
            write = "UPDATE " + qualified + " AS t0 SET " + set + " FROM json_populate_record(NULL::" + qualified + ", "
                + p.add(req.body) + "::json) AS _v WHERE " + b.where(table, "t0", "", p);
        }
    } else {
        write = "DELETE FROM " + qualified + " AS t0 WHERE " + b.where(table, "t0", "", p);
    }

    std::string sql;
    // The write runs in a CTE whose RETURNING rows go through the same select list and ordering as
    // a read, yielding array text and a row count.
    if (representation) {
        const std::string list = b.selectList(table, "t0", query.select, "", p);
        sql = "WITH _w AS (" + write
            + " RETURNING t0.*) SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*) "
              "FROM (SELECT "
            + list + " FROM _w AS t0" + b.orderBy(table, "t0", "") + ") _r";
    } else {
        sql = write;
    }
    size_t rows = 0;
    // The callback reads the row count (returned rows, or affected rows without representation)
    // and returns false when a single object was asked for but the count is not 1.
    const Outcome out = db_->runChecked(caller.identity, { { sql, p.values } }, [&](const Outcome &o) {
        rows = representation ? std::stoul(o.results[0].text(0, 1)) : o.results[0].affected;
        return !single || rows == 1;
    });
    if (!out.ok())
        raise(*out.error, caller);
    if (single && rows != 1)
        throw singleError(rows);
    // Writes report neither a range nor a total.
    res.setHeader("Content-Range", "*/*");
    if (!representation) {
        // Without representation, POST answers 201 and PATCH or DELETE answer 204, all with no
        // body.
        res.status = okStatus == 201 ? 201 : 204;
        return;
    }
    const std::string text = out.results[0].text();
    sendJson(res, okStatus, single ? unwrapSingle(text) : text);
}

std::shared_ptr<const RpcPlan> Gateway::rpcPlan(
    const std::string &name, const std::set<std::string> &given, const std::string &key, http::EventLoop *loop)
{
    // A cached plan is used only when it was built for this very catalogue object, so a reload
    // makes every earlier plan miss.
    auto cat = catalogue();
    {
        std::lock_guard lock(rpcPlansMutex_);
        if (rpcPlansFor_ == cat)
            if (const auto it = rpcPlans_.find(key); it != rpcPlans_.end())
                return it->second;
    }
    // A function fits when every parameter without a default is given and every given name is a
    // parameter. Among fits, the one with the fewest parameters wins, and the first found wins a
    // tie. Example: given {a}, f(a) is chosen over f(a, b with a default).
    auto pick = [&](const Catalogue &c) -> const Function * {
        auto [a, e] = c.functions.equal_range(name);
        const Function *best = nullptr;
        for (auto it = a; it != e; ++it) {
            const Function &f = it->second;
            bool fits = true;
            std::set<std::string> names;
            for (const auto &prm : f.params) {
                names.insert(prm.name);
                if (!prm.hasDefault && !given.count(prm.name))
                    fits = false;
            }
            for (const auto &g : given)
                if (!names.count(g))
                    fits = false;
            if (fits && (!best || f.params.size() < best->params.size()))
                best = &f;
        }
        return best;
    };
    const Function *fn = pick(*cat);
    if (!fn && loop)
        throw http::NeedsWorker(); // reloading the catalogue waits on PostgreSQL
    if (!fn) {
        // The reload is given the function name only when the catalogue knows no function of that
        // name; when same-named functions exist but none fit, it gets an empty name.
        cat = catalogue(true, cat->functions.count(name) ? std::string() : name);
        fn = pick(*cat);
    }
    if (!fn) {
        std::string list;
        for (const auto &g : given)
            list += (list.empty() ? "" : ", ") + g;
        throw ApiError(404, "PGRST202",
            "Could not find the function public." + name + "(" + list + ") in the schema cache",
            "Searched for the function public." + name + " with the given parameter names.",
            "Check the function name and its parameter names.");
    }

    auto plan = std::make_shared<RpcPlan>();
    std::string call = "public." + quoteIdent(fn->name) + "(";
    std::string record;
    bool firstArg = true;
    // Only given parameters are passed, by name, so omitted ones take their defaults; record
    // declares their types for json_to_record.
    for (const auto &prm : fn->params) {
        if (!given.count(prm.name))
            continue;
        call += (firstArg ? "" : ", ") + quoteIdent(prm.name) + " => _a." + quoteIdent(prm.name);
        record += (firstArg ? "" : ", ") + quoteIdent(prm.name) + " " + prm.type;
        firstArg = false;
    }
    call += ")";
    // Arguments arrive as one JSON record ($1) typed by the declared parameters; the call joins it laterally
    // so the function runs exactly once per request.
    plan->takesArguments = !given.empty();
    const std::string from = given.empty()
        ? call + " AS _f"
        : "json_to_record($1::json) AS _a(" + record + ") CROSS JOIN LATERAL " + call + " AS _f";
    // A set-returning function yields an array and its row count; any other function yields one
    // value and a count of 1.
    if (fn->returnsSet)
        plan->sql = "SELECT coalesce(json_agg(_f), '[]'::json)::text, count(*) FROM " + from;
    else if (fn->returnsComposite)
        plan->sql = "SELECT row_to_json(_f)::text, 1 FROM " + from;
    else
        plan->sql = "SELECT to_json(_f)::text, 1 FROM " + from;
    plan->returnsSet = fn->returnsSet;
    plan->returnsVoid = fn->returnsVoid;

    std::lock_guard lock(rpcPlansMutex_);
    // Plans hold for one catalogue; argument names come from callers, so the number kept is bounded.
    if (rpcPlansFor_ != cat || rpcPlans_.size() >= 1024) {
        rpcPlans_.clear();
        rpcPlansFor_ = cat;
    }
    // emplace keeps a plan another thread stored under this key in the meantime; this call still
    // returns the plan it built.
    rpcPlans_.emplace(key, plan);
    return plan;
}

void Gateway::rpc(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    const std::string &name = req.matches[1];

    QJsonObject args;
    // POST takes its arguments from a JSON object body, where an empty body means none. GET and
    // HEAD take them from the query string, every value as a JSON string.
    if (req.method == "POST") {
        if (!req.body.empty()) {
            const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
            if (!body.isObject())
                throw ApiError(400, "PGRST102", "Empty or invalid json");
            args = body.object();
        }
    } else {
        for (const auto &[k, v] : paramsOf(req))
            args.insert(QString::fromStdString(k), QString::fromStdString(v));
    }
    // The function and the argument names (each with its length, so no name can pose as two) pick the plan.
    std::set<std::string> given;
    std::string key = name;
    // QJsonObject iterates its keys in sorted order, so the key does not depend on argument order.
    // Example: add with a and bc gives "add/1:a/2:bc".
    for (auto it = args.begin(); it != args.end(); ++it) {
        std::string arg = it.key().toStdString();
        key += '/' + std::to_string(arg.size()) + ':' + arg;
        given.insert(std::move(arg));
    }
    const std::shared_ptr<const RpcPlan> plan = rpcPlan(name, given, key, req.loop);

    std::vector<Statement> statements { { plan->sql, {} } };
    // The POST body itself is the $1 record; for GET it is rebuilt from the query parameters.
    if (plan->takesArguments)
        statements[0].params.emplace_back(
            req.method == "POST" ? req.body : QJsonDocument(args).toJson(QJsonDocument::Compact).toStdString());
    // As on the hosted service, only POST may write: GET and HEAD run in a read-only transaction.
    query(req, res, caller.identity, std::move(statements), req.method != "POST",
        [this, caller, plan, single = wantsSingle(req)](const Outcome &out, http::Response &answer) {
            if (!out.ok())
                raise(*out.error, caller);
            // A void function answers 204 with no body.
            if (plan->returnsVoid) {
                answer.status = 204;
                return;
            }
            const std::string text = out.results[0].empty() ? "null" : out.results[0].text();
            // Only set-returning functions are checked for a single row; scalar and composite
            // results are sent as they are.
            if (single && plan->returnsSet) {
                const size_t rows = std::stoul(out.results[0].text(0, 1));
                if (rows != 1)
                    throw singleError(rows);
                sendJson(answer, 200, unwrapSingle(text));
                return;
            }
            sendJson(answer, 200, out.results[0].at(0, 0) ? text : "null");
        });
}

} // namespace korvana::service
