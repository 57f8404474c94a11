#pragma once

#include <map>
#include <string>

namespace korvana::service {

// key = value settings: a file (demo defaults are committed beside the service), then
// "--set key=value" arguments, then KORVANA_JWT_SECRET from the environment.
class Settings {
public:
    bool loadFile(const std::string &path, std::string *error);
    void set(const std::string &key, const std::string &value) { values_[key] = value; }
    std::string get(const std::string &key, const std::string &fallback = {}) const;
    long long getInt(const std::string &key, long long fallback) const;
    // Every key beginning with prefix, with the prefix removed.
    std::map<std::string, std::string> withPrefix(const std::string &prefix) const;

private:
    std::map<std::string, std::string> values_;
};

} // namespace korvana::service
