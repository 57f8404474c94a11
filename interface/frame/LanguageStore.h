#pragma once

#include "KeyValueStore.h"
#include "Translations.h"

#include <QFont>
#include <QObject>
#include <QVariant>

namespace korvana::frame {

// The interface language ("np" or "en", stored under "local") and the text lookups that follow it.
// Every change bumps `revision`, which QML bindings read so that all visible text re-renders at once.
class LanguageStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(int revision READ revision NOTIFY languageChanged)
    // The application font with this language's family order, for controls already on screen (a
    // change of the application font reaches only items made after it).
    Q_PROPERTY(QFont textFont READ textFont NOTIFY languageChanged)
public:
    static constexpr const char *Key = "local";

    // Reads "local"; when it is absent (or holds no known language) the language is "np" and "np" is written.
    explicit LanguageStore(
        KeyValueStore &store, Translations &translations = Translations::instance(), QObject *parent = nullptr);

    QString language() const { return m_language; }
    int revision() const { return m_revision; }
    QFont textFont() const;

    // Stores the code under "local" and switches the translation language. Unknown codes are refused.
    Q_INVOKABLE bool setLanguageOnClient(const QString &code);

    // `translate`: a dotted key in the current language (or `lng`).
    Q_INVOKABLE QString translate(const QString &key, const QVariantMap &args = {}, const QString &lng = {}) const;
    // `useTranslationSelector`: a bilingual value in the current language (or `language`).
    Q_INVOKABLE QString selectTranslation(const QVariant &value, const QString &language = {}) const;
    Q_INVOKABLE bool isLocalizedStringEmpty(const QVariant &value) const;

    static bool isKnownLanguage(const QString &code);

signals:
    void languageChanged();

private:
    KeyValueStore &m_store;
    Translations &m_translations;
    QString m_language;
    int m_revision = 0;
};

} // namespace korvana::frame
