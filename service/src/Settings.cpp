/*
 * Reads key = value lines into a sorted map and answers lookups with a fallback. A later line, or
 * a later set call, overwrites an earlier value for the same key. withPrefix depends on that map
 * ordering to collect a group of keys in one pass.
 */
#include "Settings.h"

#include <fstream>

namespace korvana::service {

static std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool Settings::loadFile(const std::string &path, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot read settings file " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        // Blank lines and lines starting with '#' are skipped, and so are lines without '='.
        if (t.empty() || t[0] == '#')
            continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        // The line splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
        values_[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return true;
}

std::string Settings::get(const std::string &key, const std::string &fallback) const
{
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

long long Settings::getInt(const std::string &key, long long fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    try {
        // stoll reads leading digits, so "12abc" gives 12. Text with no number, or a number out of
        // range, gives the fallback.
        return std::stoll(it->second);
    } catch (...) {
        return fallback;
    }
}

std::map<std::string, std::string> Settings::withPrefix(const std::string &prefix) const
{
    std::map<std::string, std::string> out;
    // lower_bound finds the first key not below prefix, and every key sharing the prefix follows
    // in a run. With "db.", the keys "db.host" and "db.port" come back as "host" and "port", and
    // the loop stops at "dbx".
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.rfind(prefix, 0) == 0; ++it)
        out[it->first.substr(prefix.size())] = it->second;
    return out;
}

} // namespace korvana::service
