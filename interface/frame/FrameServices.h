#pragma once

#include "KeyValueStore.h"
#include "LanguageStore.h"
#include "PreferencesStore.h"
#include "ReaderStore.h"
#include "ThemeStore.h"

namespace korvana {
class AuthProvider;
class LocalStore;
} // namespace korvana

namespace korvana::frame {

// KeyValueStore over the backend's local store (SQLite).
class LocalStoreKeyValue : public KeyValueStore {
public:
    explicit LocalStoreKeyValue(LocalStore *store = nullptr)
        : m_store(store)
    {
    }
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    QStringList keys(const QString &prefix) const override;

private:
    LocalStore &store() const;
    LocalStore *m_store; // null: the process-wide korvana::storage()
};

// The program's instances, created on first use over korvana::storage().
KeyValueStore &appKeyValueStore();
LanguageStore &useSelectedLanguage();
ThemeStore &useSelectedTheme();
PreferencesStore &usePreferencesStore();
ReaderStore &useReaderStore();

// The preference store follows the session: the signed-in user becomes its active user, and signing
// out resets it. The connections end with either object.
void connectPreferencesToSession(AuthProvider &auth, PreferencesStore &preferences);

} // namespace korvana::frame
