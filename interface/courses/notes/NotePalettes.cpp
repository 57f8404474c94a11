/*
 * Holds the fixed set of reading palettes and the lookups over them. palettes() is the single
 * table: the name list, theme resolution and palette lookup all read it. notePaletteColours turns
 * one palette into name and colour pairs, which buildHeadContent writes as CSS variables and
 * notePaletteToVariant hands out as a map. A new colour needs a NotePalette member, a value in
 * every table entry and a row in the member table.
 */
#include "NotePalettes.h"

#include <QHash>

namespace korvana::courses {

namespace {

// Page backgrounds are fixed; every text colour reaches 4.5:1 against the surface it sits on.
const QList<QPair<QString, NotePalette>> &palettes()
{
    // Each NotePalette is filled by position, so the values follow NotePalette's member
    // declaration order, and inserting a member shifts every later colour in every entry. The list
    // order is also the order of notePaletteNames, and the first entry is the lookup fallback.
    static const QList<QPair<QString, NotePalette>> list = {
        { "light",
            { "#1f2937", "#111827", "#4b5563", "#1d4ed8", "#e5e7eb", "#ffffff", "#f3f4f6", "#4b5563", "#0f766e",
                "#3f6212", "#854d0e", "#be185d", "#7e22ce", "#f3f4f6", "#ccfbf1", "#ecfccb", "#fef9c3", "#fce7f3",
                "#f3e8ff", "#f3f4f6", "#be123c", "#cbd5e1", "#f8fafc", "#e5e7eb", "#f3f4f6", "#ffffff" } },
        { "dark",
            { "#e2e8f0", "#f8fafc", "#94a3b8", "#60a5fa", "#1e293b", "#020617", "#000000", "#94a3b8", "#2dd4bf",
                "#a3e635", "#facc15", "#f472b6", "#c084fc", "#1e293b", "#042f2e", "#1a2e05", "#422006", "#500724",
                "#3b0764", "#0f172a", "#fda4af", "#334155", "#0f172a", "#1e293b", "#0f172a", "#020617" } },
        { "sepia",
            { "#3d3024", "#2a1f15", "#6b5846", "#8a3f0c", "#e2d6bd", "#F9F5EB", "#EDE4D0", "#645a4e", "#13615a",
                "#44600c", "#7a4f00", "#9b2459", "#673795", "#eee7d8", "#dcefe6", "#e9f0cf", "#f7e9b5", "#f6dde4",
                "#ece0f1", "#f0e8d6", "#8b3a1a", "#c9b48f", "#f3ecdc", "#e0d3b8", "#efe5cf", "#fbf8f1" } },
        { "vintage",
            { "#3b3127", "#2b2119", "#64564a", "#7f3417", "#d6c6a8", "#EFE6D5", "#E2D5BD", "#5c5247", "#115a53",
                "#3d5709", "#6e4700", "#8f1f52", "#5f3289", "#e4dac7", "#d3e6da", "#e0e6c3", "#efdfa8", "#ecd3d7",
                "#e2d5e4", "#e6dbc5", "#7c2d12", "#bfa37a", "#e8dcc6", "#d3c2a2", "#e4d6bc", "#f3ece0" } },
        { "gray",
            { "#1f2937", "#111827", "#4b5563", "#1d4ed8", "#d1d5db", "#F3F4F6", "#e5e7eb", "#4b5563", "#0f766e",
                "#3f6212", "#854d0e", "#9d174d", "#6b21a8", "#e5e7eb", "#ccfbf1", "#ecfccb", "#fef08a", "#fce7f3",
                "#f3e8ff", "#e5e7eb", "#9f1239", "#9ca3af", "#e9ebef", "#d1d5db", "#e5e7eb", "#f9fafb" } },
        { "midnight",
            { "#cbd5e1", "#f1f5f9", "#94a3b8", "#7dd3fc", "#1e293b", "#0F172A", "#020617", "#94a3b8", "#2dd4bf",
                "#a3e635", "#facc15", "#f472b6", "#c4b5fd", "#1e293b", "#134e4a", "#365314", "#713f12", "#831843",
                "#581c87", "#1e293b", "#fda4af", "#475569", "#1e293b", "#334155", "#1e293b", "#0f172a" } },
        { "solar",
            { "#93a1a1", "#eee8d5", "#8a9a9c", "#5cb8f5", "#0b3c49", "#002B36", "#00212b", "#a3b1b1", "#2aa198",
                "#98ad00", "#c99a00", "#ec5a9b", "#9da2ec", "#073642", "#063d3d", "#243300", "#3d3000", "#4a1030",
                "#262a55", "#073642", "#f08a55", "#586e75", "#073642", "#0b4452", "#073642", "#002b36" } },
        { "forest",
            { "#d1e0d7", "#ecf5ef", "#93ab9c", "#7ddc9f", "#22352b", "#121E18", "#0b140f", "#a3b5aa", "#5eead4",
                "#bef264", "#fde047", "#f9a8d4", "#d8b4fe", "#1f2d25", "#113a33", "#24360f", "#3a3210", "#3d1a2c",
                "#2c1f3d", "#1a2a22", "#fca5a5", "#3b5b49", "#18271f", "#2a4034", "#1a2a22", "#121e18" } },
    };
    return list;
}

} // namespace

const QStringList &notePaletteNames()
{
    // Built from the table on the first call; later calls return the same list.
    static const QStringList names = [] {
        QStringList n;
        for (const auto &p : palettes())
            n << p.first;
        return n;
    }();
    return names;
}

QString resolveNoteTheme(const QString &theme, bool systemDark)
{
    // The comparison is exact and case-sensitive, so "Dark" is unknown and resolves to light.
    if (theme == QLatin1String("system"))
        return systemDark ? QStringLiteral("dark") : QStringLiteral("light");
    return notePaletteNames().contains(theme) ? theme : QStringLiteral("light");
}

// Expects a resolved name; an unmatched one gets the first table entry, light.
const NotePalette &notePalette(const QString &resolvedTheme)
{
    for (const auto &p : palettes())
        if (p.first == resolvedTheme)
            return p.second;
    return palettes().first().second;
}

QList<QPair<QString, QString>> notePaletteColours(const NotePalette &p)
{
    // Member pointers keep each key paired with its field. The keys become the CSS variable names
    // and the map keys, so they must stay in step with the style sheet.
    static const QList<QPair<const char *, QString NotePalette::*>> members = { { "body", &NotePalette::body },
        { "heading", &NotePalette::heading }, { "caption", &NotePalette::caption }, { "link", &NotePalette::link },
        { "border", &NotePalette::border }, { "paper", &NotePalette::paper }, { "desk", &NotePalette::desk },
        { "gray", &NotePalette::gray }, { "teal", &NotePalette::teal }, { "lime", &NotePalette::lime },
        { "yellow", &NotePalette::yellow }, { "magenta", &NotePalette::magenta }, { "purple", &NotePalette::purple },
        { "bgGray", &NotePalette::bgGray }, { "bgTeal", &NotePalette::bgTeal }, { "bgLime", &NotePalette::bgLime },
        { "bgYellow", &NotePalette::bgYellow }, { "bgMagenta", &NotePalette::bgMagenta },
        { "bgPurple", &NotePalette::bgPurple }, { "codeBg", &NotePalette::codeBg },
        { "codeText", &NotePalette::codeText }, { "quoteBorder", &NotePalette::quoteBorder },
        { "quoteBg", &NotePalette::quoteBg }, { "tableBorder", &NotePalette::tableBorder },
        { "tableHeaderBg", &NotePalette::tableHeaderBg }, { "tableBodyBg", &NotePalette::tableBodyBg } };
    QList<QPair<QString, QString>> colours;
    colours.reserve(members.size());
    // One pair per table row, in table order.
    for (const auto &[key, member] : members)
        colours.append({ QLatin1String(key), p.*member });
    return colours;
}

QVariantMap notePaletteToVariant(const NotePalette &p)
{
    // QVariantMap orders entries by key, so the declaration order from notePaletteColours is not
    // kept here.
    QVariantMap map;
    for (const auto &[key, colour] : notePaletteColours(p))
        map.insert(key, colour);
    return map;
}

} // namespace korvana::courses
