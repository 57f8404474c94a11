#pragma once

#include "ApiError.h"
#include "Catalogue.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvana::service {

// Bound parameters of one statement; values never become SQL text.
struct Params {
    std::vector<std::optional<std::string>> values;
    std::string add(std::optional<std::string> v);
};

struct SelectItem {
    enum class Kind { Star, Column, Embed } kind = Kind::Column;
    std::string alias;
    std::string name;
    std::string hint;
    bool inner = false;
    std::vector<SelectItem> children;
    std::string outputName() const { return alias.empty() ? name : alias; }
    static SelectItem star()
    {
        SelectItem s;
        s.kind = Kind::Star;
        return s;
    }
};

struct Condition {
    enum class Kind { Leaf, And, Or } kind = Kind::Leaf;
    bool negate = false;
    std::string column;
    std::string op;
    std::string value;
    bool quotedValue = false;
    std::vector<Condition> children;
};

struct OrderTerm {
    std::string column;
    bool desc = false;
    int nulls = 0; // 0 default, 1 first, 2 last
};

// Filters, order and paging of one level of the result (the root or an embedded resource).
struct Level {
    std::vector<Condition> filters;
    std::vector<OrderTerm> order;
    std::optional<long long> limit;
    std::optional<long long> offset;
};

struct Relationship {
    const Table *target = nullptr;
    // pairs of (column in target, column in source)
    std::vector<std::pair<std::string, std::string>> join;
    bool toOne = false;
};

// A parsed PostgREST query string.
struct RestQuery {
    std::vector<SelectItem> select;
    std::map<std::string, Level> levels; // "" is the root, "a.b" an embedded path
    std::vector<std::string> onConflict;
    std::vector<std::string> columns;
    bool hasColumns = false;

    static RestQuery parse(const std::multimap<std::string, std::string> &params);
    Level &root() { return levels[""]; }
};

std::vector<SelectItem> parseSelect(const std::string &text);
Condition parseFilterValue(const std::string &column, const std::string &value);
std::vector<Condition> parseLogic(const std::string &text);
std::vector<OrderTerm> parseOrder(const std::string &text);

// Builds SQL text for one table, checking every identifier against the catalogue.
class SqlBuilder {
public:
    SqlBuilder(const Catalogue &cat, const RestQuery &query)
        : cat_(cat)
        , query_(query)
    {
    }

    // The select list of table t under alias, embedded resources included.
    std::string selectList(const Table &t, const std::string &alias, const std::vector<SelectItem> &items,
        const std::string &path, Params &p);
    // WHERE conditions of one level (without the keyword); "TRUE" when empty.
    std::string where(const Table &t, const std::string &alias, const std::string &path, Params &p);
    std::string orderBy(const Table &t, const std::string &alias, const std::string &path);
    std::string paging(const std::string &path, Params &p, std::optional<long long> extraLimit = {},
        std::optional<long long> extraOffset = {});
    Relationship relate(const Table &from, const SelectItem &item) const;
    // EXISTS conditions for the !inner embeddings among items; "TRUE" when there are none.
    std::string innerJoins(const Table &t, const std::string &alias, const std::vector<SelectItem> &items,
        const std::string &path, Params &p);

private:
    std::string condition(const Table &t, const std::string &alias, const Condition &c, Params &p);
    std::string nextAlias() { return "t" + std::to_string(++aliasCounter_); }
    // Embedded filters and order may name an embedding by its alias or by its relation.
    std::string childPath(const std::string &path, const SelectItem &item) const;

    const Catalogue &cat_;
    const RestQuery &query_;
    int aliasCounter_ = 0;
};

ApiError unknownColumn(const Table &t, const std::string &column);

} // namespace korvana::service
