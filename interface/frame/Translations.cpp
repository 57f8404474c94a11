/*
 * Keeps one merged JSON table per language and resolves dotted keys against it. loadEmbedded walks
 * one resource directory per language and merges its JSON files in sorted order through addTable.
 * translate looks a key up in the chosen language, then in "en", and otherwise returns the key
 * itself. Placeholders of the form {{name}} are filled last, from the caller's arguments.
 */
#include "Translations.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcI18n, "korvana.i18n")

namespace korvana::frame {

namespace {

// This is a deep merge. When both sides hold an object under a key, the two objects merge
// recursively; otherwise the value from extra replaces the old one. For example, {a:{x:1}} plus
// {a:{y:2}} gives {a:{x:1,y:2}}, while {a:"s"} replaces the whole object.
QJsonObject merged(QJsonObject base, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        const QJsonValue old = base.value(it.key());
        if (old.isObject() && it.value().isObject())
            base.insert(it.key(), merged(old.toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

} // namespace

Translations &Translations::instance()
{
    // Created and loaded on the first call only; a function-local static is initialised once even
    // across threads.
    static Translations *t = [] {
        auto *self = new Translations;
        self->loadEmbedded();
        return self;
    }();
    return *t;
}

void Translations::loadEmbedded()
{
    // Clearing first makes a reload replace the tables. It also drops tables added earlier through
    // addTable.
    m_tables.clear();
    QDirIterator langs(QStringLiteral(":/korvana/i18n"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (langs.hasNext()) {
        const QString dir = langs.next();
        // The directory name is the language code used for lookups.
        const QString language = QFileInfo(dir).fileName();
        QStringList files;
        QDirIterator it(dir, { QStringLiteral("*.json") }, QDir::Files);
        while (it.hasNext())
            files << it.next();
        files.sort(); // a stable merge order
        for (const QString &path : std::as_const(files)) {
            QFile f(path);
            QJsonParseError err {};
            const QJsonDocument doc
                = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &err) : QJsonDocument();
            // A file that will not open, fails to parse, or is not an object at the top is logged
            // and skipped. The other files still load.
            if (!doc.isObject()) {
                qCWarning(lcI18n) << "Unreadable translation table" << path << err.errorString();
                continue;
            }
            addTable(language, doc.object());
        }
    }
}

void Translations::addTable(const QString &language, const QJsonObject &table)
{
    // For a language not seen yet, value() gives an empty object, so the first table is taken as
    // it is.
    m_tables.insert(language, merged(m_tables.value(language), table));
}

QString Translations::lookup(const QString &key, const QString &language) const
{
    const auto table = m_tables.constFind(language);
    if (table == m_tables.cend())
        return QString();
    QJsonValue node = *table;
    // "home.title" walks to "home" and then to "title". A missing or non-object step yields a null
    // string.
    for (const QStringView part : QStringView(key).split(u'.')) {
        if (!node.isObject())
            return QString();
        node = node.toObject().value(part);
    }
    // A leaf that is not a string, such as a number or an object, counts as missing, so translate
    // falls back to "en".
    return node.isString() ? node.toString() : QString();
}

bool Translations::hasKey(const QString &key, const QString &language) const
{
    return !lookup(key, language).isNull();
}

QString Translations::translate(const QString &key, const QVariantMap &args, const QString &lng) const
{
    // An empty lng means the current language.
    QString text = lookup(key, lng.isEmpty() ? m_language : lng);
    if (text.isNull())
        text = lookup(key, QStringLiteral("en"));
    if (text.isNull())
        return key;
    return interpolate(text, args);
}

QString Translations::interpolate(QString text, const QVariantMap &args)
{
    // With no arguments, or no "{{" in the text, the text comes back untouched.
    if (args.isEmpty() || !text.contains(QLatin1String("{{")))
        return text;
    // Names may use letters, digits, underscore, dot and hyphen, with optional spaces inside the
    // braces: "{{ count }}" fills "count".
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{\s*([A-Za-z0-9_.-]+)\s*\}\})"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const auto arg = args.constFind(m.captured(1));
        // An unknown name stays visible rather than silently vanishing.
        out += arg != args.cend() ? arg->toString() : m.captured(0);
        // The next copy starts after this placeholder; the tail after the last match is appended
        // below.
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace korvana::frame
