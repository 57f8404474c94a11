/*
 * Registers the fonts embedded under the resource folder with Qt's font database once per process,
 * and keeps the application font's family list in a fallback order that depends on the language.
 * loadBundledFonts does the one-time registration and sets the default order. followLanguage calls
 * it, applies the order for the current language, then reapplies it on each languageChanged. Both
 * return early when the process has no QGuiApplication, so a console or test process is left
 * untouched.
 */
#include "BundledFonts.h"
#include "LanguageStore.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "korvana.fonts")

namespace korvana::frame {

QStringList textFamilies(const QString &language)
{
    // Only "np" puts Devanagari first; any other code, including the empty default, gets Inter
    // first.
    if (language == QLatin1String("np"))
        return { QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Inter") };
    return { QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari") };
}

namespace {
void applyFamilies(const QString &language)
{
    QFont font = QGuiApplication::font();
    const QStringList families = textFamilies(language);
    // Skips setFont when the order already matches, so a repeated languageChanged does not reset
    // the application font again.
    if (font.families() == families)
        return;
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}
} // namespace

void followLanguage(LanguageStore &language)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    loadBundledFonts();
    applyFamilies(language.language());
    QObject::connect(&language, &LanguageStore::languageChanged, &language,
        [store = &language] { applyFamilies(store->language()); });
}

QStringList loadBundledFonts()
{
    static QStringList loaded;
    static bool done = false;
    // A call made before a QGuiApplication exists leaves done false, so a later call can still
    // register the fonts.
    if (done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return loaded;
    done = true;
    QDirIterator it(QStringLiteral(":/korvana/fonts"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qCWarning(lcFonts) << "Could not load font" << path;
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            // A family shared by several files is listed once.
            if (!loaded.contains(family))
                loaded << family;
        }
    }
    QFont font = QGuiApplication::font();
    // An empty language gives the default order with Inter first; followLanguage then applies the
    // stored language's order.
    font.setFamilies(textFamilies());
    QGuiApplication::setFont(font);
    return loaded;
}

} // namespace korvana::frame
