#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace korvana::courses {

// Colours of one reading theme of the note page.
struct NotePalette {
    QString body, heading, caption, link, border, paper, desk;
    // Text highlights and their background tints: gray, teal, lime, yellow, magenta, purple.
    QString gray, teal, lime, yellow, magenta, purple;
    QString bgGray, bgTeal, bgLime, bgYellow, bgMagenta, bgPurple;
    QString codeBg, codeText, quoteBorder, quoteBg, tableBorder, tableHeaderBg, tableBodyBg;
};

// "light", "dark", "sepia", "vintage", "gray", "solar", "midnight", "forest".
const QStringList &notePaletteNames();
// "system" follows the application's appearance; anything unknown reads as "light".
QString resolveNoteTheme(const QString &theme, bool systemDark);
const NotePalette &notePalette(const QString &resolvedTheme);
// Every colour of a palette in declaration order, keyed by its member name ("body", "bgGray", ...).
QList<QPair<QString, QString>> notePaletteColours(const NotePalette &palette);
QVariantMap notePaletteToVariant(const NotePalette &palette);

} // namespace korvana::courses
