#pragma once

#include <QStringList>

namespace korvana::frame {

class LanguageStore;

// Registers the embedded fonts (Inter, Noto Sans Devanagari) once and makes them the application font,
// so Nepali shapes the same on every machine. Returns the families that loaded; a font that fails is
// only logged.
QStringList loadBundledFonts();
// The families in fallback order for text that may mix Latin and Devanagari. The first family sets the
// line's ascent, so Nepali puts the Devanagari face first: under Inter's shorter ascent its marks sat
// high in buttons and fields.
QStringList textFamilies(const QString &language = QString());
// Keeps the application font's family order on the selected language from now on.
void followLanguage(LanguageStore &language);

} // namespace korvana::frame
