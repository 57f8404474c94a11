/*
 * Parses a REST-style query string into a `RestQuery` and turns it into SQL text whose values
 * travel as numbered parameters. `RestQuery::parse` sends `select` to a recursive-descent parser
 * of items and embeddings. It sends each other key to filter, logic-tree, order or paging parsers,
 * and files the results under a "level" keyed by the dotted embedding path ("" is the root).
 * `SqlBuilder` then walks the select tree: `relate` picks the foreign key for each embedding, and
 * `where`, `orderBy`, `paging` and `innerJoins` read the level found by `childPath`. Every builder
 * method appends to one shared `Params`, so each value's placeholder number is fixed by the order
 * in which the SQL pieces are built.
 */
#include "RestQuery.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace korvana::service {

// Appends the value and returns a placeholder numbered by its 1-based position, so the third call
// returns "$3"; the returned text is only valid against this same `Params`.
std::string Params::add(std::optional<std::string> v)
{
    values.push_back(std::move(v));
    return "$" + std::to_string(values.size());
}

// Builds the 400 error (code 42703) naming table.column; `condition`, `orderBy` and `selectList`
// throw it whenever a name is missing from the table.
ApiError unknownColumn(const Table &t, const std::string &column)
{
    return ApiError(400, "42703", "column " + t.name + "." + column + " does not exist");
}

namespace {

bool isIdentChar(char c)
{
    // Any byte at or above 0x80 counts, so multibyte UTF-8 names pass whole; the cast keeps
    // `isalnum` away from negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) >= 0x80);
}

// Borrows the string by reference, so it must not outlive it; `peek` yields '\0' past the end so
// callers compare without bounds checks.
struct Cursor {
    const std::string &s;
    size_t pos = 0;
    bool atEnd() const { return pos >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[pos]; }
    bool consume(char c)
    {
        if (peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool consume(const std::string &t)
    {
        // `compare` clamps the length at the end of the string, so a token running past the end
        // simply fails to match.
        if (s.compare(pos, t.size(), t) == 0) {
            pos += t.size();
            return true;
        }
        return false;
    }
};

// A quoted name runs to the next double quote with no escapes, and "" is rejected; an unquoted
// name needs at least one identifier character, e.g. "title,id" reads "title" and stops at the
// comma.
std::string readIdent(Cursor &c, const std::string &context)
{
    if (c.consume('"')) {
        std::string out;
        while (!c.atEnd() && c.peek() != '"')
            out += c.s[c.pos++];
        if (!c.consume('"') || out.empty())
            throw parseError("failed to parse " + context, "unterminated quoted name");
        return out;
    }
    const size_t start = c.pos;
    while (!c.atEnd() && isIdentChar(c.peek()))
        ++c.pos;
    if (c.pos == start)
        throw parseError("failed to parse " + context,
            "unexpected \"" + std::string(1, c.peek()) + "\" at position " + std::to_string(c.pos));
    return c.s.substr(start, c.pos - start);
}

// Each double quote flips the quoted state, so `a, "b c"` becomes `a,"b c"` and blanks inside
// quoted names survive.
std::string stripWhitespace(const std::string &text)
{
    std::string out;
    bool quoted = false;
    for (char ch : text) {
        if (ch == '"')
            quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(ch)))
            continue;
        out += ch;
    }
    return out;
}

// Reads a comma list and stops at the end of input or at a ')', leaving that ')' to the caller;
// each embedding level adds one to depth, and more than 8 nested levels is rejected.
std::vector<SelectItem> parseItems(Cursor &c, int depth)
{
    std::vector<SelectItem> items;
    if (depth > 8)
        throw parseError("failed to parse select parameter", "embedding is nested too deeply");
    for (;;) {
        SelectItem item;
        if (c.consume('*')) {
            item.kind = SelectItem::Kind::Star;
        } else {
            std::string first = readIdent(c, "select parameter");
            // A single colon marks the first name as an alias ("dir:director"), but a double colon
            // is not taken as an alias separator.
            if (c.peek() == ':' && !(c.pos + 1 < c.s.size() && c.s[c.pos + 1] == ':')) {
                ++c.pos;
                item.alias = first;
                first = readIdent(c, "select parameter");
            }
            item.name = first;
            // Each "!word" suffix is read in turn: inner and left set the join mode, and any other
            // word becomes the single foreign-key hint.
            while (c.consume('!')) {
                const std::string hint = readIdent(c, "select parameter");
                if (hint == "inner")
                    item.inner = true;
                else if (hint == "left")
                    item.inner = false;
                else if (item.hint.empty())
                    item.hint = hint;
                else
                    throw parseError("failed to parse select parameter", "more than one hint for " + first);
            }
            // An opening parenthesis makes the item an embedding; "name()" leaves the children
            // empty, which `selectList` later fills with a star.
            if (c.consume('(')) {
                item.kind = SelectItem::Kind::Embed;
                if (!c.consume(')')) {
                    item.children = parseItems(c, depth + 1);
                    if (!c.consume(')'))
                        throw parseError("failed to parse select parameter", "expected \")\"");
                }
            } else if (!item.hint.empty() || item.inner) {
                throw parseError("failed to parse select parameter", "a hint needs an embedded resource");
            }
        }
        items.push_back(std::move(item));
        if (c.consume(','))
            continue;
        // After an item, only a comma, the end or a closing parenthesis may follow; anything else
        // is reported with its position in the stripped text.
        if (c.atEnd() || c.peek() == ')')
            break;
        throw parseError("failed to parse select parameter",
            "unexpected \"" + std::string(1, c.peek()) + "\" at position " + std::to_string(c.pos));
    }
    return items;
}

// The operator names `parseFilterValue` accepts; `condition` maps every one except is and in to an
// SQL operator.
const std::set<std::string> kOperators
    = { "eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is", "in", "cs", "cd", "ov" };

// Splits "a,b(c,d),"e,f"" at top-level commas, keeping quotes and parentheses intact; with braces,
// array and object literals ("{a,b}") stay whole too.
std::vector<std::string> splitTopLevel(const std::string &s, bool braces = false)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    int braceDepth = 0;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        // Inside quotes a backslash copies the next character too, so an escaped quote does not
        // close the string.
        if (quoted) {
            if (ch == '\\' && i + 1 < s.size()) {
                cur += ch;
                cur += s[++i];
                continue;
            }
            if (ch == '"')
                quoted = false;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            // A ')' with no open partner is reported at once; leftovers are caught after the loop.
            if (--depth < 0)
                throw parseError("failed to parse logic tree (" + s + ")", "unbalanced parentheses");
        } else if (braces && ch == '{') {
            ++braceDepth;
        } else if (braces && ch == '}') {
            if (--braceDepth < 0)
                throw parseError("failed to parse logic tree (" + s + ")", "unbalanced braces");
        } else if (ch == ',' && depth == 0 && braceDepth == 0) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // Output always has at least one element: empty input yields one empty string, and "a," yields
    // "a" and "".
    if (quoted || depth != 0 || braceDepth != 0)
        throw parseError("failed to parse logic tree (" + s + ")", "unbalanced quotes, parentheses or braces");
    out.push_back(cur);
    return out;
}

std::string unquote(const std::string &v, bool *wasQuoted = nullptr)
{
    // Strips surrounding quotes and drops a backslash before any character except the closing
    // quote, e.g. `"a\"b"` becomes a"b; *wasQuoted is only ever set, never cleared.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            if (v[i] == '\\' && i + 2 < v.size())
                ++i;
            out += v[i];
        }
        if (wasQuoted)
            *wasQuoted = true;
        return out;
    }
    return v;
}

// The items of an `in` list as the hosted REST layer reads them: an item that starts with a double
// quote is quoted (backslash escapes, commas kept) and ends at its closing quote; any other item runs to
// the next comma, double quotes included (the client library quotes only items holding , ( or )).
std::vector<std::string> splitInList(const std::string &s)
{
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        std::string item;
        // A quoted item must end at its closing quote followed by a comma or the end, e.g.
        // `"a,b",c` gives a,b then c.
        if (i < s.size() && s[i] == '"') {
            bool closed = false;
            for (++i; i < s.size();) {
                const char ch = s[i++];
                if (ch == '\\' && i < s.size()) {
                    item += s[i++];
                } else if (ch == '"') {
                    closed = true;
                    break;
                } else {
                    item += ch;
                }
            }
            if (!closed || (i < s.size() && s[i] != ','))
                throw parseError("failed to parse filter (in.(" + s + "))", "unbalanced quotes");
        } else {
            // An unquoted item runs to the next comma, so "a,,b" yields an empty middle item and
            // "a," a trailing empty one.
            const size_t comma = s.find(',', i);
            item = s.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
            i = comma == std::string::npos ? s.size() : comma;
        }
        out.push_back(std::move(item));
        if (i >= s.size())
            return out;
        ++i; // the comma
    }
}

std::string arrayLiteral(const std::vector<std::string> &items)
{
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += '"';
        for (char ch : items[i]) {
            if (ch == '"' || ch == '\\')
                out += '\\';
            out += ch;
        }
        out += '"';
    }
    return out + "}";
}

bool validName(const std::string &s)
{
    // An empty name fails, and a dot never passes, which keeps path and column separators apart.
    return !s.empty() && std::all_of(s.begin(), s.end(), isIdentChar);
}

// Blanks around the items of a logic tree ("a.eq.1, b.is.null") carry no meaning.
std::string trimBlanks(const std::string &s)
{
    const auto blank = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

constexpr int kMaxLogicDepth = 8;

// The text must be a whole parenthesised list; `parseLogic` starts depth at 1, so at most 8 levels
// of and/or nesting pass.
std::vector<Condition> parseLogicTree(const std::string &input, int depth)
{
    const std::string text = trimBlanks(input);
    if (depth > kMaxLogicDepth)
        throw parseError("failed to parse logic tree (" + text + ")", "and/or groups are nested too deeply");
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        throw parseError("failed to parse logic tree (" + text + ")", "expected a parenthesised list");
    std::vector<Condition> out;
    // Braces count here so an array value such as cs.{a,b} stays one item.
    for (const std::string &part : splitTopLevel(text.substr(1, text.size() - 2), true)) {
        std::string item = trimBlanks(part);
        bool negate = false;
        // A "not." prefix on a group sets negation; dropping its four characters leaves "and(...)"
        // or "or(...)".
        if (item.rfind("not.and(", 0) == 0 || item.rfind("not.or(", 0) == 0) {
            negate = true;
            item = item.substr(4);
        }
        if (item.rfind("and(", 0) == 0 || item.rfind("or(", 0) == 0) {
            Condition g;
            g.kind = item[0] == 'a' ? Condition::Kind::And : Condition::Kind::Or;
            g.negate = negate;
            // Skipping "and" (3) or "or" (2) leaves the parenthesised list for the recursive call.
            g.children = parseLogicTree(item.substr(item[0] == 'a' ? 3 : 2), depth + 1);
            out.push_back(std::move(g));
            continue;
        }
        // The column ends at the first dot, so column names inside a logic tree cannot contain
        // dots; the rest goes to `parseFilterValue`.
        const size_t dot = item.find('.');
        if (dot == std::string::npos)
            throw parseError("failed to parse logic tree (" + text + ")", "expected column.operator.value");
        const std::string column = item.substr(0, dot);
        if (!validName(column))
            throw parseError("failed to parse logic tree (" + text + ")", "bad column name");
        Condition leaf = parseFilterValue(column, item.substr(dot + 1));
        // Values of in keep their quotes because `splitInList` reads them; other values are
        // unquoted here and `quotedValue` records that they were.
        if (leaf.op != "in")
            leaf.value = unquote(leaf.value, &leaf.quotedValue);
        out.push_back(std::move(leaf));
    }
    return out;
}

// Does path ("a.b") name embedded resources of the select list, each step by alias or by name?
bool isEmbeddedPath(const std::vector<SelectItem> &items, const std::string &path)
{
    const size_t dot = path.find('.');
    const std::string head = path.substr(0, dot);
    for (const auto &item : items) {
        if (item.kind != SelectItem::Kind::Embed || (item.alias != head && item.name != head))
            continue;
        if (dot == std::string::npos || isEmbeddedPath(item.children, path.substr(dot + 1)))
            return true;
    }
    return false;
}

long long parseCount(const std::string &v, const std::string &what)
{
    // At most 12 digits keeps `stoll` far from overflow, and signs or blanks are rejected.
    if (v.empty() || v.size() > 12 || !std::all_of(v.begin(), v.end(), ::isdigit))
        throw parseError("failed to parse " + what + " parameter (" + v + ")");
    return std::stoll(v);
}

} // namespace

std::vector<SelectItem> parseSelect(const std::string &text)
{
    // Whitespace outside quotes is removed first, and an empty select means a single star.
    const std::string s = stripWhitespace(text);
    if (s.empty())
        return { SelectItem::star() };
    Cursor c { s };
    auto items = parseItems(c, 0);
    // Leftover input, such as an unmatched ')', is an error reported at its position in the
    // stripped text.
    if (!c.atEnd())
        throw parseError("failed to parse select parameter (" + text + ")",
            "unexpected \"" + std::string(1, c.peek()) + "\" at position " + std::to_string(c.pos));
    return items;
}

// Splits a value such as "not.eq.5": an optional "not" first, then the operator; everything after
// the operator's dot is the value and may itself hold dots, so "eq.1.5" gives eq and 1.5.
Condition parseFilterValue(const std::string &column, const std::string &value)
{
    Condition c;
    c.column = column;
    std::string rest = value;
    auto takeToken = [&rest]() {
        const size_t dot = rest.find('.');
        std::string tok = dot == std::string::npos ? rest : rest.substr(0, dot);
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        return tok;
    };
    const bool hadDot = value.find('.') != std::string::npos;
    std::string op = takeToken();
    if (op == "not") {
        c.negate = true;
        op = takeToken();
    }
    // Without any dot in the value there is no operator/value split, so a bare "eq" is rejected.
    if (!kOperators.count(op) || (!hadDot))
        throw parseError("failed to parse filter (" + value + ")", "unknown or missing operator for " + column);
    c.op = op;
    c.value = rest;
    return c;
}

// Depth starts at 1 so the outer list counts toward the nesting limit.
std::vector<Condition> parseLogic(const std::string &text)
{
    return parseLogicTree(text, 1);
}

// Each comma-separated term is "column[.direction][.nulls]", at most three tokens, e.g.
// "name.desc.nullslast"; nulls is 1 for first and 2 for last.
std::vector<OrderTerm> parseOrder(const std::string &text)
{
    std::vector<OrderTerm> out;
    for (const std::string &term : splitTopLevel(stripWhitespace(text))) {
        OrderTerm o;
        size_t start = 0;
        std::vector<std::string> tokens;
        for (;;) {
            const size_t dot = term.find('.', start);
            tokens.push_back(term.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        // The term is split at dots before unquoting, so the column is whatever precedes the first
        // dot.
        o.column = unquote(tokens[0]);
        if (!validName(o.column) || tokens.size() > 3)
            throw parseError("failed to parse order (" + text + ")");
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i] == "asc")
                o.desc = false;
            else if (tokens[i] == "desc")
                o.desc = true;
            else if (tokens[i] == "nullsfirst")
                o.nulls = 1;
            else if (tokens[i] == "nullslast")
                o.nulls = 2;
            else
                throw parseError("failed to parse order (" + text + ")", "unexpected \"" + tokens[i] + "\"");
        }
        out.push_back(o);
    }
    return out;
}

// Keys come in multimap order; a repeated select keeps the last one, while filters under any key
// accumulate on their level. The root level is created up front so it always exists.
RestQuery RestQuery::parse(const std::multimap<std::string, std::string> &params)
{
    RestQuery q;
    q.levels[""];
    bool haveSelect = false;
    for (const auto &[key, value] : params) {
        if (key == "select") {
            q.select = parseSelect(value);
            haveSelect = true;
            continue;
        }
        // Both take a comma list of names, each optionally quoted.
        if (key == "on_conflict" || key == "columns") {
            std::vector<std::string> names;
            for (const auto &n : splitTopLevel(stripWhitespace(value))) {
                const std::string name = unquote(n);
                if (!validName(name))
                    throw parseError("failed to parse " + key + " parameter (" + value + ")");
                names.push_back(name);
            }
            if (key == "on_conflict") {
                q.onConflict = names;
            } else {
                q.columns = names;
                q.hasColumns = true;
            }
            continue;
        }
        // The key splits at dots: the last token is the column or keyword and the earlier tokens
        // form the embedding path, e.g. "actors.films.order" gives path "actors.films" and keyword
        // order.
        std::vector<std::string> tokens;
        size_t start = 0;
        for (;;) {
            const size_t dot = key.find('.', start);
            tokens.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        bool negate = false;
        std::string last = tokens.back();
        tokens.pop_back();
        // "not.or" and "not.and" negate the group, and "not" is not part of the path.
        if ((last == "or" || last == "and") && !tokens.empty() && tokens.back() == "not") {
            negate = true;
            tokens.pop_back();
        }
        std::string path;
        for (const auto &t : tokens) {
            if (!validName(t))
                throw parseError("failed to parse filter key (" + key + ")");
            path += (path.empty() ? "" : ".") + t;
        }
        // `operator[]` creates the level the first time a path appears.
        Level &level = q.levels[path];
        if (last == "order") {
            level.order = parseOrder(value);
        } else if (last == "limit") {
            // Limit and offset take one value per level; a repeated key keeps the last.
            level.limit = parseCount(value, "limit");
        } else if (last == "offset") {
            level.offset = parseCount(value, "offset");
        } else if (last == "or" || last == "and") {
            Condition g;
            g.kind = last == "or" ? Condition::Kind::Or : Condition::Kind::And;
            g.negate = negate;
            g.children = parseLogic(value);
            level.filters.push_back(std::move(g));
        } else {
            if (!validName(last))
                throw parseError("failed to parse filter key (" + key + ")");
            level.filters.push_back(parseFilterValue(last, value));
        }
    }
    // Without a select parameter the root returns every column.
    if (!haveSelect)
        q.select = { SelectItem::star() };
    // A filter, order or page on something the select list does not embed would be silently dropped.
    for (const auto &[path, level] : q.levels) {
        // Paths are checked against the final select list, so select may appear anywhere among the
        // keys.
        if (!path.empty() && !isEmbeddedPath(q.select, path))
            throw ApiError(400, "PGRST108", "'" + path + "' is not an embedded resource in this request", {},
                "Verify that '" + path + "' is included in the 'select' query parameter.");
    }
    return q;
}

// --- SQL -------------------------------------------------------------------------------------

std::string SqlBuilder::condition(const Table &t, const std::string &alias, const Condition &c, Params &p)
{
    std::string sql;
    // A group with no children is TRUE; otherwise children are joined and wrapped in parentheses
    // before any NOT, so precedence holds.
    if (c.kind != Condition::Kind::Leaf) {
        if (c.children.empty())
            return "TRUE";
        const char *joiner = c.kind == Condition::Kind::And ? " AND " : " OR ";
        for (size_t i = 0; i < c.children.size(); ++i) {
            if (i)
                sql += joiner;
            sql += condition(t, alias, c.children[i], p);
        }
        sql = "(" + sql + ")";
        return c.negate ? "NOT " + sql : sql;
    }
    // Unknown columns fail here, at build time, not while parsing, since only the `Table` knows
    // its columns.
    const Column *col = t.column(c.column);
    if (!col)
        throw unknownColumn(t, c.column);
    const std::string ref = alias + "." + quoteIdent(col->name);
    // The keyword is matched case-insensitively and written into the SQL as a fixed phrase, not as
    // a parameter.
    if (c.op == "is") {
        std::string v = c.value;
        std::transform(v.begin(), v.end(), v.begin(), ::tolower);
        if (v == "null")
            sql = ref + " IS NULL";
        else if (v == "not_null")
            sql = ref + " IS NOT NULL";
        else if (v == "true")
            sql = ref + " IS TRUE";
        else if (v == "false")
            sql = ref + " IS FALSE";
        else if (v == "unknown")
            sql = ref + " IS UNKNOWN";
        else
            throw parseError(
                "failed to parse filter (is." + c.value + ")", "is accepts null, not_null, true, false or unknown");
    } else if (c.op == "in") {
        // "(1,"x,y")" becomes ref = ANY($n) with {"1","x,y"} as one parameter; an empty "()"
        // becomes FALSE.
        if (c.value.size() < 2 || c.value.front() != '(' || c.value.back() != ')')
            throw parseError("failed to parse filter (in." + c.value + ")", "expected a parenthesised list");
        const std::string inner = c.value.substr(1, c.value.size() - 2);
        std::vector<std::string> items;
        if (!inner.empty())
            items = splitInList(inner);
        sql = items.empty() ? std::string("FALSE") : ref + " = ANY(" + p.add(arrayLiteral(items)) + ")";
    } else {
        static const std::map<std::string, std::string> ops
            = { { "eq", "=" }, { "neq", "<>" }, { "gt", ">" }, { "gte", ">=" }, { "lt", "<" }, { "lte", "<=" },
                  { "like", "LIKE" }, { "ilike", "ILIKE" }, { "cs", "@>" }, { "cd", "<@" }, { "ov", "&&" } };
        // Every operator other than is and in that `parseFilterValue` accepts has an entry, so
        // `at` finds it for parsed conditions.
        const std::string &op = ops.at(c.op);
        if (c.op == "like" || c.op == "ilike") {
            std::string pattern = c.value;
            // Asterisks stand for %, e.g. like.*son becomes the pattern %son, matched against the
            // column cast to text.
            std::replace(pattern.begin(), pattern.end(), '*', '%');
            sql = ref + "::text " + op + " " + p.add(pattern);
        } else {
            // The value goes in as a parameter, so user text never enters the SQL string.
            sql = ref + " " + op + " " + p.add(c.value);
        }
    }
    return c.negate ? "NOT (" + sql + ")" : sql;
}

std::string SqlBuilder::where(const Table &t, const std::string &alias, const std::string &path, Params &p)
{
    // All filters of the level are ANDed; with no level or no filters the result is TRUE, so
    // callers can always append " AND " plus this.
    auto it = query_.levels.find(path);
    std::string sql;
    if (it != query_.levels.end()) {
        for (const auto &c : it->second.filters) {
            if (!sql.empty())
                sql += " AND ";
            sql += condition(t, alias, c, p);
        }
    }
    return sql.empty() ? "TRUE" : sql;
}

std::string SqlBuilder::orderBy(const Table &t, const std::string &alias, const std::string &path)
{
    auto it = query_.levels.find(path);
    // Returns an empty string when the level has no order; otherwise the clause starts with a
    // space so it can be appended directly.
    if (it == query_.levels.end() || it->second.order.empty())
        return {};
    std::string sql = " ORDER BY ";
    bool first = true;
    for (const auto &o : it->second.order) {
        // Only real columns may be ordered; each name is quoted and written with an explicit
        // direction.
        if (!t.hasColumn(o.column))
            throw unknownColumn(t, o.column);
        if (!first)
            sql += ", ";
        first = false;
        sql += alias + "." + quoteIdent(o.column) + (o.desc ? " DESC" : " ASC");
        if (o.nulls == 1)
            sql += " NULLS FIRST";
        else if (o.nulls == 2)
            sql += " NULLS LAST";
    }
    return sql;
}

std::string SqlBuilder::paging(
    const std::string &path, Params &p, std::optional<long long> extraLimit, std::optional<long long> extraOffset)
{
    auto it = query_.levels.find(path);
    // The caller's limit caps the query's: extraLimit 100 with limit=20 gives 20. A caller's
    // offset replaces the query's rather than adding to it.
    std::optional<long long> limit = extraLimit;
    std::optional<long long> offset = extraOffset;
    if (it != query_.levels.end()) {
        if (it->second.limit)
            limit = limit ? std::min(*limit, *it->second.limit) : *it->second.limit;
        if (it->second.offset && !offset)
            offset = it->second.offset;
    }
    std::string sql;
    // Both values are sent as parameters and cast to bigint.
    if (limit)
        sql += " LIMIT " + p.add(std::to_string(*limit)) + "::bigint";
    if (offset)
        sql += " OFFSET " + p.add(std::to_string(*offset)) + "::bigint";
    return sql;
}

Relationship SqlBuilder::relate(const Table &from, const SelectItem &item) const
{
    std::vector<Relationship> found;
    // With no hint every key matches; otherwise the hint may be the constraint name or the single
    // column on either side.
    auto matchesHint = [&](const ForeignKey &fk) {
        if (item.hint.empty())
            return true;
        return fk.name == item.hint || (fk.fromColumns.size() == 1 && fk.fromColumns[0] == item.hint)
            || (fk.toColumns.size() == 1 && fk.toColumns[0] == item.hint);
    };
    // When item.name is a table, keys are tried in both directions: from→target is to-one,
    // target→from is to-one only if the target's key columns are unique.
    if (const Table *target = cat_.table(item.name)) {
        for (const auto &fk : cat_.foreignKeys) {
            if (fk.fromTable == from.name && fk.toTable == target->name && matchesHint(fk)) {
                Relationship r { target, {}, true };
                // Join pairs are stored as (column on target, column on from) in both branches,
                // which `innerJoins` and `selectList` rely on.
                for (size_t i = 0; i < fk.fromColumns.size(); ++i)
                    r.join.emplace_back(fk.toColumns[i], fk.fromColumns[i]);
                found.push_back(r);
            } else if (fk.fromTable == target->name && fk.toTable == from.name && matchesHint(fk)) {
                Relationship r { target, {}, target->isUnique(fk.fromColumns) };
                for (size_t i = 0; i < fk.fromColumns.size(); ++i)
                    r.join.emplace_back(fk.fromColumns[i], fk.toColumns[i]);
                found.push_back(r);
            }
        }
    } else {
        // An embedding named by a foreign-key column or constraint of this table (e.g. course:course_id(...)).
        for (const auto &fk : cat_.foreignKeys) {
            if (fk.fromTable != from.name)
                continue;
            const bool byColumn = fk.fromColumns.size() == 1 && fk.fromColumns[0] == item.name;
            // Here the name must be a single key column or a constraint of this table, and any
            // hint must name the same table the key points to.
            if ((byColumn || fk.name == item.name)
                && (item.hint.empty() || cat_.table(item.hint) == cat_.table(fk.toTable))) {
                Relationship r { cat_.table(fk.toTable), {}, true };
                for (size_t i = 0; i < fk.fromColumns.size(); ++i)
                    r.join.emplace_back(fk.toColumns[i], fk.fromColumns[i]);
                found.push_back(r);
            }
        }
    }
    // No match is a 400 with PGRST200; more than one is a 300 with PGRST201, asking for a hint.
    if (found.empty())
        throw ApiError(400, "PGRST200",
            "Could not find a relationship between '" + from.name + "' and '" + item.name + "' in the schema cache", {},
            "Check the embedded resource name and the foreign keys between the tables.");
    if (found.size() > 1)
        throw ApiError(300, "PGRST201",
            "Could not embed because more than one relationship was found for '" + from.name + "' and '" + item.name
                + "'",
            {}, "Name the foreign key to use with '" + item.name + "!<constraint>'.");
    return found.front();
}

std::string SqlBuilder::childPath(const std::string &path, const SelectItem &item) const
{
    const std::string prefix = path.empty() ? std::string() : path + ".";
    // The level key normally uses the output name, but if only the real name carries parameters,
    // e.g. "a:actors" with "actors.limit", the name is used.
    if (!item.alias.empty() && !query_.levels.count(prefix + item.alias) && query_.levels.count(prefix + item.name))
        return prefix + item.name;
    return prefix + item.outputName();
}

// Each !inner embedding becomes an EXISTS test correlated on the join columns and carrying the
// child's own filters and nested inner embeddings, so parent rows without a matching child drop
// out. Returns TRUE when there are none.
std::string SqlBuilder::innerJoins(
    const Table &t, const std::string &alias, const std::vector<SelectItem> &items, const std::string &path, Params &p)
{
    std::string sql;
    for (const auto &item : items) {
        if (item.kind != SelectItem::Kind::Embed || !item.inner)
            continue;
        const Relationship rel = relate(t, item);
        const std::string a = nextAlias();
        const std::string childPath = this->childPath(path, item);
        std::string cond;
        for (const auto &[tc, sc] : rel.join)
            cond += (cond.empty() ? "" : " AND ") + a + "." + quoteIdent(tc) + " = " + alias + "." + quoteIdent(sc);
        // Appending `where` and a nested `innerJoins` always adds valid SQL, since both return
        // TRUE when empty.
        cond += " AND " + where(*rel.target, a, childPath, p);
        const auto &children = item.children;
        cond += " AND " + innerJoins(*rel.target, a, children, childPath, p);
        sql += (sql.empty() ? "" : " AND ") + std::string("EXISTS (SELECT 1 FROM public.")
            + quoteIdent(rel.target->name) + " AS " + a + " WHERE " + cond + ")";
    }
    return sql.empty() ? "TRUE" : sql;
}

std::string SqlBuilder::selectList(
    const Table &t, const std::string &alias, const std::vector<SelectItem> &items, const std::string &path, Params &p)
{
    std::string sql;
    auto append = [&sql](const std::string &part) { sql += (sql.empty() ? "" : ", ") + part; };
    for (const auto &item : items) {
        // Star gives alias.*, a column is checked and renamed to its output name, and an embedding
        // becomes a correlated subquery producing JSON.
        switch (item.kind) {
        case SelectItem::Kind::Star:
            append(alias + ".*");
            break;
        case SelectItem::Kind::Column:
            if (!t.hasColumn(item.name))
                throw unknownColumn(t, item.name);
            append(alias + "." + quoteIdent(item.name) + " AS " + quoteIdent(item.outputName()));
            break;
        case SelectItem::Kind::Embed: {
            const Relationship rel = relate(t, item);
            const std::string a = nextAlias();
            const std::string childPath = this->childPath(path, item);
            // An embedding written as "name()" or without children selects all of the child's
            // columns.
            std::vector<SelectItem> children = item.children;
            if (children.empty())
                children.push_back(SelectItem::star());
            // The child list is built before the join condition, so its parameters are numbered
            // before the child's filter parameters.
            const std::string list = selectList(*rel.target, a, children, childPath, p);
            std::string cond;
            for (const auto &[tc, sc] : rel.join)
                cond += (cond.empty() ? "" : " AND ") + a + "." + quoteIdent(tc) + " = " + alias + "." + quoteIdent(sc);
            cond += " AND " + where(*rel.target, a, childPath, p);
            cond += " AND " + innerJoins(*rel.target, a, children, childPath, p);
            const std::string from = " FROM public." + quoteIdent(rel.target->name) + " AS " + a + " WHERE " + cond;
            // The derived table's name is built from the child alias, so each nested subquery gets
            // its own name.
            const std::string e = "_e" + a;
            // A to-one embedding yields one JSON object via LIMIT 1 (NULL when nothing matches); a
            // to-many one yields a JSON array, or [] when empty, honouring the child's order and
            // paging.
            if (rel.toOne) {
                append("(SELECT row_to_json(" + e + ") FROM (SELECT " + list + from + " LIMIT 1) " + e + ") AS "
                    + quoteIdent(item.outputName()));
            } else {
                append("(SELECT coalesce(json_agg(" + e + "), '[]'::json) FROM (SELECT " + list + from
                    + orderBy(*rel.target, a, childPath) + paging(childPath, p) + ") " + e + ") AS "
                    + quoteIdent(item.outputName()));
            }
            break;
        }
        }
    }
    // An empty item list falls back to every column so the SELECT stays valid.
    if (sql.empty())
        sql = alias + ".*";
    return sql;
}

} // namespace korvana::service
