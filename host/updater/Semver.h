#pragma once

#include <QString>

#include <optional>
#include <tuple>

namespace korvana::updater {

// The first version number found in a text ("v2.3", "Korvana 2.2.17-beta" → 2.3.0, 2.2.17); missing parts are 0.
struct Version {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;

    auto operator<=>(const Version &) const = default;
    QString toString() const;
};

std::optional<Version> coerceVersion(const QString &text);

// True when both texts hold a version number and `a`'s is lower than `b`'s.
bool versionLower(const QString &a, const QString &b);

} // namespace korvana::updater
