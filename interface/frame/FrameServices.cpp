/*
 * Adapts the backend's LocalStore to the frame's KeyValueStore interface and supplies
 * process-lifetime instances of the key-value adapter and of the language, theme, preferences and
 * reader stores, all built over that one adapter. Each accessor reports its first creation through
 * composition::lazyCreation before it constructs anything. connectPreferencesToSession forwards
 * the auth provider's user-change and reset signals to the preference store.
 */
#include "FrameServices.h"
#include "CompositionRoot.h"

#include "AuthProvider.h"
#include "LocalStore.h"

namespace korvana::frame {

LocalStore &LocalStoreKeyValue::store() const
{
    // With a null m_store the adapter calls korvana::storage() on every access, not once at
    // construction.
    return m_store ? *m_store : korvana::storage();
}

std::optional<QString> LocalStoreKeyValue::value(const QString &key) const
{
    const QString v = store().getString(key);
    // Only a null string counts as missing; an empty string that is not null is returned as a
    // stored value.
    if (v.isNull())
        return std::nullopt;
    return v;
}

void LocalStoreKeyValue::setValue(const QString &key, const QString &value)
{
    store().setString(key, value);
}

void LocalStoreKeyValue::remove(const QString &key)
{
    store().remove(key);
}

QStringList LocalStoreKeyValue::keys(const QString &prefix) const
{
    QStringList out = store().allKeys(); // sorted
    // Filtering keeps the order allKeys returned, which the interface requires to be ascending.
    out.removeIf([&](const QString &k) { return !k.startsWith(prefix); });
    return out;
}

KeyValueStore &appKeyValueStore()
{
    // The comma expression calls lazyCreation just before the adapter is built, once, inside the
    // static initialisation the language guards.
    static LocalStoreKeyValue kv = (composition::lazyCreation("the key-value store"), LocalStoreKeyValue());
    return kv;
}

LanguageStore &useSelectedLanguage()
{
    // Allocated on the heap and never deleted, so the store outlives static teardown and lasts
    // until the process exits.
    static auto *s = (composition::lazyCreation("LanguageStore"), new LanguageStore(appKeyValueStore()));
    return *s;
}

ThemeStore &useSelectedTheme()
{
    static auto *s = (composition::lazyCreation("ThemeStore"), new ThemeStore(appKeyValueStore()));
    return *s;
}

PreferencesStore &usePreferencesStore()
{
    static auto *s = (composition::lazyCreation("PreferencesStore"), new PreferencesStore(appKeyValueStore()));
    return *s;
}

ReaderStore &useReaderStore()
{
    static auto *s = (composition::lazyCreation("ReaderStore"), new ReaderStore(appKeyValueStore()));
    return *s;
}

void connectPreferencesToSession(AuthProvider &auth, PreferencesStore &preferences)
{
    // The preference store is the connection's context object, so the lambda's captured reference
    // is only used while that store exists.
    QObject::connect(&auth, &AuthProvider::activeUserChanged, &preferences,
        [&preferences](const QString &userId) { preferences.setActiveUser(userId); });
    QObject::connect(&auth, &AuthProvider::preferencesResetRequested, &preferences,
        [&preferences] { preferences.resetPreferences(); });
}

} // namespace korvana::frame
