/*
 * Reads the public schema's relations with their columns, primary and unique keys, foreign keys
 * and callable functions from the PostgreSQL system catalogs in one admin call, and turns the four
 * result sets into a shared read-only Catalogue. Tables are found by name in a map, while column
 * lookups scan in order and isUnique compares key sets regardless of column order. load signals
 * failure by returning null and, when given a pointer, writing the database message.
 */
#include "Catalogue.h"

#include "Database.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace korvana::service {

bool Table::hasColumn(const std::string &c) const
{
    return column(c) != nullptr;
}

const Column *Table::column(const std::string &c) const
{
    for (const auto &col : columns)
        if (col.name == c)
            return &col;
    return nullptr;
}

// Order does not matter: both sides are sorted copies, so {b, a} matches a key declared as (a, b),
// but a subset or superset of a key does not.
bool Table::isUnique(const std::vector<std::string> &cols) const
{
    auto sorted = cols;
    std::sort(sorted.begin(), sorted.end());
    // key is taken by value, so sorting leaves the stored key order untouched.
    for (auto key : uniqueKeys) {
        std::sort(key.begin(), key.end());
        if (key == sorted)
            return true;
    }
    return false;
}

const Table *Catalogue::table(const std::string &name) const
{
    auto it = tables.find(name);
    return it == tables.end() ? nullptr : &it->second;
}

// Doubles each embedded double quote, so my"col becomes "my""col".
std::string quoteIdent(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Invalid JSON or a non-array yields an empty list; non-string elements become empty strings.
static std::vector<std::string> stringList(const std::string &json)
{
    std::vector<std::string> out;
    for (const auto &v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array())
        out.push_back(v.toString().toStdString());
    return out;
}

std::shared_ptr<const Catalogue> Catalogue::load(Database &db, std::string *error)
{
    // Four queries in one call, read below in this order: columns, keys, foreign keys, functions;
    // the second also adds unique indexes that back no constraint and have no predicate or
    // expressions, reported as 'u'.
    const Outcome out = db.admin({
        { R"(SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod)
             FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND a.attnum > 0 AND NOT a.attisdropped
             ORDER BY c.relname, a.attnum)",
            {} },
        { R"(SELECT c.relname, k.contype, array_to_json(ARRAY(
                 SELECT a.attname FROM unnest(k.conkey) WITH ORDINALITY u(n, i)
                 JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.n ORDER BY u.i))::text
             FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND k.contype IN ('p', 'u')
             UNION ALL
             SELECT c.relname, 'u', array_to_json(ARRAY(
                 SELECT a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY u(n, o)
                 JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = u.n ORDER BY u.o))::text
             FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND i.indisunique AND i.indpred IS NULL AND i.indexprs IS NULL
               AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid))",
            {} },
        { R"(SELECT k.conname, c1.relname, c2.relname,
                 array_to_json(ARRAY(SELECT a.attname FROM unnest(k.conkey) WITH ORDINALITY u(n, i)
                     JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.n ORDER BY u.i))::text,
                 array_to_json(ARRAY(SELECT a.attname FROM unnest(k.confkey) WITH ORDINALITY u(n, i)
                     JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.n ORDER BY u.i))::text
             FROM pg_constraint k
             JOIN pg_class c1 ON c1.oid = k.conrelid JOIN pg_namespace n1 ON n1.oid = c1.relnamespace
             JOIN pg_class c2 ON c2.oid = k.confrelid JOIN pg_namespace n2 ON n2.oid = c2.relnamespace
             WHERE k.contype = 'f' AND n1.nspname = 'public' AND n2.nspname = 'public'
             ORDER BY k.conname)",
            {} },
        { R"(SELECT p.proname, p.proretset, p.prorettype = 'void'::regtype,
                 (t.typtype = 'c' OR p.prorettype = 'record'::regtype), p.pronargs, p.pronargdefaults,
                 array_to_json(ARRAY(SELECT format_type(x, NULL) FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY u(x, i) ORDER BY i))::text,
                 array_to_json(coalesce(p.proargnames, '{}'))::text,
                 array_to_json(coalesce(p.proargmodes::text[], '{}'))::text
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_type t ON t.oid = p.prorettype
             WHERE n.nspname = 'public' AND p.prokind = 'f' AND p.prorettype <> 'trigger'::regtype)",
            {} },
    });
    if (!out.ok()) {
        if (error)
            *error = out.error->message;
        return nullptr;
    }
    auto cat = std::make_shared<Catalogue>();
    // A table is created by its first column row, so relations without live columns never appear;
    // columns keep attnum order.
    for (const auto &row : out.results[0].values) {
        Table &t = cat->tables[*row[0]];
        t.name = *row[0];
        t.columns.push_back({ *row[1], *row[2] });
    }
    // Keys of unknown tables are skipped; a primary key is also recorded as a unique key, so
    // isUnique accepts it.
    for (const auto &row : out.results[1].values) {
        auto it = cat->tables.find(*row[0]);
        if (it == cat->tables.end())
            continue;
        auto cols = stringList(*row[2]);
        if (*row[1] == "p")
            it->second.primaryKey = cols;
        it->second.uniqueKeys.push_back(cols);
    }
    for (const auto &row : out.results[2].values) {
        // Stored as name, source table, source columns, target table, target columns, so row[2],
        // the target table, moves after the source columns.
        cat->foreignKeys.push_back({ *row[0], *row[1], stringList(*row[3]), *row[2], stringList(*row[4]) });
    }
    for (const auto &row : out.results[3].values) {
        Function f;
        f.name = *row[0];
        f.returnsSet = *row[1] == "t";
        f.returnsVoid = *row[2] == "t";
        f.returnsComposite = *row[3] == "t";
        const int nargs = std::stoi(*row[4]);
        const int ndefaults = std::stoi(*row[5]);
        const auto types = stringList(*row[6]);
        const auto names = stringList(*row[7]);
        const auto modes = stringList(*row[8]);
        // proargnames can include output arguments while nargs counts only inputs, so names are
        // filtered to the input modes i, b and v; an empty modes array means every argument is an
        // input.
        std::vector<std::string> inNames;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string mode = modes.empty() ? "i" : (i < modes.size() ? modes[i] : "i");
            if (mode == "i" || mode == "b" || mode == "v")
                inNames.push_back(names[i]);
        }
        bool usable = true;
        for (int i = 0; i < nargs; ++i) {
            Param p;
            p.name = i < static_cast<int>(inNames.size()) ? inNames[i] : std::string();
            p.type = i < static_cast<int>(types.size()) ? types[i] : "text";
            // Defaults belong to the trailing ndefaults inputs: nargs 3 with 1 default marks only
            // the third parameter.
            p.hasDefault = i >= nargs - ndefaults;
            if (p.name.empty())
                usable = false; // unnamed parameters cannot be matched by name
            f.params.push_back(p);
        }
        // emplace keeps the first function seen for a name, so later same-name overloads are
        // dropped, and which one comes first follows the unordered query.
        if (usable)
            cat->functions.emplace(f.name, f);
    }
    return cat;
}

} // namespace korvana::service
