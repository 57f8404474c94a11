#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace korvana::frame {

// Translation tables "en" and "np" of dotted keys with {{name}} placeholders. Tables are JSON files
// embedded under :/korvana/i18n/<language>/ (one file per feature, merged), so later screens add their
// own files without touching these.
class Translations {
public:
    static Translations &instance();

    // Reads every embedded table again (the instance loads them on first use).
    void loadEmbedded();
    // Merges `table` into the language's table; later values win on conflicting keys.
    void addTable(const QString &language, const QJsonObject &table);

    QString language() const { return m_language; }
    void setLanguage(const QString &language) { m_language = language; }
    QStringList languages() const { return m_tables.keys(); }

    // The text for `key` in `lng` (or the current language); a key missing there falls back to "en",
    // and a key missing everywhere comes back as the key. Values are inserted as they are.
    QString translate(const QString &key, const QVariantMap &args = {}, const QString &lng = {}) const;
    bool hasKey(const QString &key, const QString &language) const;

    static QString interpolate(QString text, const QVariantMap &args);

private:
    QString lookup(const QString &key, const QString &language) const;

    QHash<QString, QJsonObject> m_tables;
    QString m_language = QStringLiteral("en");
};

} // namespace korvana::frame
