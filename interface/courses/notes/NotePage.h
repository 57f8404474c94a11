#pragma once

#include <QString>

namespace korvana::courses {

// Where the page finds KaTeX (style sheet, script, auto-render and our start-up script).
QString defaultNoteAssetBase();

// The themed head of a note page: the "korvana-style" element (theme variables and the base
// style sheet) followed by KaTeX, which typesets the body on load.
QString buildHeadContent(const QString &theme, double fontScale, int headerHeight, bool systemDark = false,
    const QString &assetBase = defaultNoteAssetBase());

// The page document for a note's HTML: cleaned, maths spans turned into TeX, and either the
// whole document kept (viewport and head inserted) or the fragment wrapped into one.
QString buildFinalHtml(const QString &noteHtml, const QString &headContent);

QString noteViewportMeta();
QString noteBaseStyleSheet();

} // namespace korvana::courses
