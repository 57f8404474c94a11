/*
 * Describes the exposed schema as plain data: tables with their columns, primary key and unique
 * key sets, foreign keys linking column lists between tables, and callable functions with their
 * parameters and return shape. Catalogue::load builds one from a Database and hands it out as a
 * shared const snapshot, and quoteIdent turns a name from it into a quoted identifier.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvana::service {

class Database;

struct Column {
    std::string name;
    std::string type;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;
    std::vector<std::vector<std::string>> uniqueKeys; // primary key included
    bool hasColumn(const std::string &c) const;
    const Column *column(const std::string &c) const;
    bool isUnique(const std::vector<std::string> &cols) const;
};

struct ForeignKey {
    std::string name;
    std::string fromTable;
    std::vector<std::string> fromColumns;
    std::string toTable;
    std::vector<std::string> toColumns;
};

struct Param {
    std::string name;
    std::string type;
    bool hasDefault = false;
};

struct Function {
    std::string name;
    std::vector<Param> params;
    bool returnsSet = false;
    bool returnsVoid = false;
    bool returnsComposite = false;
};

// What the exposed schema holds: the only names a request may use.
struct Catalogue {
    std::map<std::string, Table> tables;
    std::vector<ForeignKey> foreignKeys;
    // Keyed by function name; a multimap so several overloads can share one name.
    std::multimap<std::string, Function> functions;

    const Table *table(const std::string &name) const;
    static std::shared_ptr<const Catalogue> load(Database &db, std::string *error);
};

// Quotes an identifier the catalogue vouched for.
std::string quoteIdent(const std::string &name);

} // namespace korvana::service
