/*
 * Keeps the theme choice, stores it, and resolves it together with the system side to dark or
 * light. The constructor samples the palette and watches application palette changes when a GUI
 * application exists, then loads the stored choice. apply and setSystemDark compare dark() before
 * and after, so darkChanged fires only when the resolved scheme actually flips.
 */
#include "ThemeStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace korvana::frame {

ThemeStore::ThemeStore(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_systemDark(paletteIsDark())
{
    // Without a QGuiApplication no filter is installed. The system side then changes only through
    // setSystemDark.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QCoreApplication::instance()->installEventFilter(this);
    loadSelectedTheme();
}

bool ThemeStore::isKnownTheme(const QString &choice)
{
    return choice == QLatin1String("system") || choice == QLatin1String("light") || choice == QLatin1String("dark");
}

bool ThemeStore::paletteIsDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette p = QGuiApplication::palette();
    // A dark window behind light text is what every platform's dark mode produces.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

bool ThemeStore::dark() const
{
    if (m_selected == QLatin1String("dark"))
        return true;
    if (m_selected == QLatin1String("light"))
        return false;
    // Only "system" reaches this line, because both entry points accept known choices only.
    return m_systemDark;
}

void ThemeStore::apply(const QString &choice)
{
    // Moving from "system" with a dark system to "dark" emits selectedThemeChanged but not
    // darkChanged, since the scheme stays dark.
    const bool wasDark = dark();
    if (choice != m_selected) {
        m_selected = choice;
        emit selectedThemeChanged();
    }
    if (dark() != wasDark)
        emit darkChanged();
}

void ThemeStore::loadSelectedTheme()
{
    const std::optional<QString> stored = m_store.value(QString::fromLatin1(Key));
    // An absent or unknown stored value resolves to "system", and it is not written back.
    apply(stored && isKnownTheme(*stored) ? *stored : QStringLiteral("system"));
}

bool ThemeStore::setSelectedThemeOnClient(const QString &choice)
{
    if (!isKnownTheme(choice))
        return false;
    // The store is written even when the choice equals the current one; apply then emits nothing.
    m_store.setValue(QString::fromLatin1(Key), choice);
    apply(choice);
    return true;
}

void ThemeStore::setSystemDark(bool isDark)
{
    if (isDark == m_systemDark)
        return;
    const bool wasDark = dark();
    m_systemDark = isDark;
    emit systemDarkChanged();
    if (dark() != wasDark)
        emit darkChanged();
}

bool ThemeStore::eventFilter(QObject *watched, QEvent *event)
{
    // Only palette changes on the application object itself are read. The event always continues
    // to the base filter.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        setSystemDark(paletteIsDark());
    return QObject::eventFilter(watched, event);
}

} // namespace korvana::frame
