/*
 * Reads and writes the versioned JSON envelope that persisted stores keep under a single key,
 * through any KeyValueStore.
 */
#include "KeyValueStore.h"

#include <QJsonDocument>

namespace korvana::frame {

std::optional<PersistedRecord> readPersisted(const KeyValueStore &store, const QString &key)
{
    const std::optional<QString> raw = store.value(key);
    if (!raw)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    // Unparsable JSON, a document that is not an object, or a missing or non-object "state" all
    // read as nothing, just like an absent key.
    if (!doc.isObject() || !doc.object().value(QLatin1String("state")).isObject())
        return std::nullopt;
    PersistedRecord rec;
    rec.state = doc.object().value(QLatin1String("state")).toObject();
    // A missing or non-numeric version reads as 0.
    rec.version = doc.object().value(QLatin1String("version")).toInt(0);
    return rec;
}

void writePersisted(KeyValueStore &store, const QString &key, const QJsonObject &state, int version)
{
    const QJsonObject envelope { { QStringLiteral("state"), state }, { QStringLiteral("version"), version } };
    // Compact JSON stores the envelope as one line, e.g. {"state":{},"version":2}.
    store.setValue(key, QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
}

} // namespace korvana::frame
