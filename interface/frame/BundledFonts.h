#pragma once

#include <QStringList>

namespace korvana::frame {

// Registers the embedded fonts (Inter, Noto Sans Devanagari) once and makes "Inter" with the Devanagari
// face behind it the application font, so Nepali shapes the same on every machine. Returns the families
// that loaded; a font that fails is only logged.
QStringList loadBundledFonts();
// The families in fallback order for text that may mix Latin and Devanagari.
QStringList textFamilies();

} // namespace korvana::frame
