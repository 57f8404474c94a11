/*
 * Keeps the interface language in the key-value store under "local", mirrors it into the
 * Translations object, and serves translation and bilingual-value lookups that default to it. The
 * constructor settles the language before anything reads it. setLanguageOnClient changes it, and
 * bumps the revision and signals only when the language really changes.
 */
#include "LanguageStore.h"
#include "BundledFonts.h"

#include "Localized.h"

namespace korvana::frame {

LanguageStore::LanguageStore(KeyValueStore &store, Translations &translations, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_translations(translations)
{
    const std::optional<QString> stored = m_store.value(QString::fromLatin1(Key));
    // A stored unknown code such as "fr" is treated like an absent one and overwritten with "np".
    if (stored && isKnownLanguage(*stored)) {
        m_language = *stored;
    } else {
        // Nepali is the product's default; the choice is written so that it is stable from now on.
        m_language = QStringLiteral("np");
        m_store.setValue(QString::fromLatin1(Key), m_language);
    }
    // Translations is set here even when the value is unchanged, so it starts in step with the
    // store.
    m_translations.setLanguage(m_language);
}

bool LanguageStore::isKnownLanguage(const QString &code)
{
    return code == QLatin1String("np") || code == QLatin1String("en");
}

QFont LanguageStore::textFont() const
{
    // A fresh QFont with only its families set; every other property keeps QFont's defaults.
    QFont font;
    font.setFamilies(textFamilies(m_language));
    return font;
}

bool LanguageStore::setLanguageOnClient(const QString &code)
{
    if (!isKnownLanguage(code))
        return false;
    // The write and the translation switch happen even when code equals the current language; only
    // the revision and the signal depend on a real change.
    m_store.setValue(QString::fromLatin1(Key), code);
    m_translations.setLanguage(code);
    if (code != m_language) {
        m_language = code;
        ++m_revision;
        emit languageChanged();
    }
    return true;
}

QString LanguageStore::translate(const QString &key, const QVariantMap &args, const QString &lng) const
{
    // An empty lng means the current language.
    return m_translations.translate(key, args, lng.isEmpty() ? m_language : lng);
}

QString LanguageStore::selectTranslation(const QVariant &value, const QString &language) const
{
    return frame::selectTranslation(value, language.isEmpty() ? m_language : language);
}

bool LanguageStore::isLocalizedStringEmpty(const QVariant &value) const
{
    return frame::isLocalizedStringEmpty(value);
}

} // namespace korvana::frame
