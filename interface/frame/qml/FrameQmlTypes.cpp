/*
 * Provides the QML singleton factories for the frame's shared objects, and a Dates helper that
 * forwards QML values to the date functions. Each factory takes its object through the composition
 * root and hands it to QML with C++ ownership through keep. plain unwraps QJSValue arguments
 * before they reach the date code. The Bikram Sambat calls catch NepaliDateError and return its
 * message as data, so the exception does not escape into QML.
 */
#include "FrameQmlTypes.h"

#include "CompositionRoot.h"
#include "BsCalendar.h"
#include "BundledFonts.h"
#include "DateFormat.h"

#include <QJSValue>

namespace korvana::frame {

namespace {

// With a null engine the ownership call is skipped and the pointer is returned as it is.
template<typename T> T *keep(T *object, QJSEngine *engine)
{
    // One instance for the whole program; QML must never delete it.
    if (engine)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

QVariant plain(const QVariant &v)
{
    // Values from JavaScript can arrive wrapped as a QJSValue; toVariant turns them into ordinary
    // variants for the C++ date code.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return v.value<QJSValue>().toVariant();
    return v;
}

} // namespace

Router *RouterQml::create(QQmlEngine *, QJSEngine *engine)
{
    // The Router is owned by the root; QML receives a pointer to it.
    return keep(&composition::require(FrameRoot::current(), "Router").router(), engine);
}

SidebarState *SidebarStateQml::create(QQmlEngine *, QJSEngine *engine)
{
    return keep(&composition::require(FrameRoot::current(), "SidebarState").sidebar(), engine);
}

LanguageStore *LanguageStoreQml::create(QQmlEngine *, QJSEngine *engine)
{
    composition::requireRoot("LanguageStore");
    return keep(&useSelectedLanguage(), engine);
}

ThemeStore *ThemeStoreQml::create(QQmlEngine *, QJSEngine *engine)
{
    // The theme singleton is the first thing every screen reads: the fonts come with it.
    loadBundledFonts();
    composition::requireRoot("ThemeStore");
    return keep(&useSelectedTheme(), engine);
}

PreferencesStore *PreferencesStoreQml::create(QQmlEngine *, QJSEngine *engine)
{
    composition::requireRoot("PreferencesStore");
    return keep(&usePreferencesStore(), engine);
}

ReaderStore *ReaderStoreQml::create(QQmlEngine *, QJSEngine *engine)
{
    composition::requireRoot("ReaderStore");
    return keep(&useReaderStore(), engine);
}

Dates *Dates::create(QQmlEngine *, QJSEngine *engine)
{
    // One Dates object is created per process and shared by every engine that asks.
    static auto *d = new Dates;
    return keep(d, engine);
}

QString Dates::formatTime(const QString &hourMinute) const
{
    return frame::formatTime(hourMinute);
}

QString Dates::formatDate(const QDateTime &date) const
{
    return frame::formatDate(date);
}

QDateTime Dates::createLocalTargetDate(const QDateTime &date, const QString &time) const
{
    return frame::createLocalTargetDate(date, time);
}

QString Dates::formatNepaliDate(const QVariant &date) const
{
    return frame::formatNepaliDate(plain(date));
}

QString Dates::formatBs(const QVariant &date, const QString &pattern, const QString &language) const
{
    try {
        return NepaliDate::fromVariant(plain(date)).format(pattern, NepaliDate::languageFromCode(language));
    } catch (const NepaliDateError &e) {
        // The error message is returned in place of the formatted date, so QML shows text instead
        // of failing.
        return e.message();
    }
}

QVariantMap Dates::toBs(const QVariant &date) const
{
    try {
        const NepaliDate d = NepaliDate::fromVariant(plain(date));
        // The map holds year, month, date, day and adDate, taken from the converted date.
        return { { QStringLiteral("year"), d.year() }, { QStringLiteral("month"), d.month() },
            { QStringLiteral("date"), d.date() }, { QStringLiteral("day"), d.day() },
            { QStringLiteral("adDate"), d.adDate() } };
    } catch (const NepaliDateError &e) {
        // On failure the map holds only "error", so callers can test for that key.
        return { { QStringLiteral("error"), e.message() } };
    }
}

} // namespace korvana::frame
