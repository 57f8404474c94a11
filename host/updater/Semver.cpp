/*
 * Pulls the first dotted run of digits out of free text as a major.minor.patch version, and
 * compares two texts by those parts in turn through the defaulted ordering.
 */
#include "Semver.h"

#include <QRegularExpression>

namespace korvana::updater {

QString Version::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

std::optional<Version> coerceVersion(const QString &text)
{
    // The lookbehind stops a match from starting inside a longer digit run, and the 16-digit cap
    // keeps each part within quint64. For example, "build 10" gives 10.0.0.
    static const QRegularExpression re(
        QStringLiteral("(?<![0-9])([0-9]{1,16})(?:\\.([0-9]{1,16}))?(?:\\.([0-9]{1,16}))?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Version v;
    v.major = m.captured(1).toULongLong();
    v.minor = m.capturedLength(2) ? m.captured(2).toULongLong() : 0;
    v.patch = m.capturedLength(3) ? m.captured(3).toULongLong() : 0;
    return v;
}

bool versionLower(const QString &a, const QString &b)
{
    const auto va = coerceVersion(a);
    const auto vb = coerceVersion(b);
    // If either text has no digits, the result is false in both directions, so neither text counts
    // as lower.
    return va && vb && *va < *vb;
}

} // namespace korvana::updater
