#include "BundledFonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "korvana.fonts")

namespace korvana::frame {

QStringList textFamilies()
{
    return { QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari") };
}

QStringList loadBundledFonts()
{
    static QStringList loaded;
    static bool done = false;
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
            if (!loaded.contains(family))
                loaded << family;
        }
    }
    QFont font = QGuiApplication::font();
    font.setFamilies(textFamilies());
    QGuiApplication::setFont(font);
    return loaded;
}

} // namespace korvana::frame
