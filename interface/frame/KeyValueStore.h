#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvana::frame {

// The slice of the local key-value store that the frame's stores need. The program binds it to the
// backend's storage (LocalStoreKeyValue in FrameServices.h); the seam keeps the stores independent of how
// that is opened.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    // The keys starting with `prefix`, in ascending order: stores that keep one row per item (rather
    // than rewriting one document) find their rows again with it.
    virtual QStringList keys(const QString &prefix) const = 0;
};

// Persisted stores keep {"state": …, "version": …} under their key.
struct PersistedRecord {
    QJsonObject state;
    int version = 0;
};

std::optional<PersistedRecord> readPersisted(const KeyValueStore &store, const QString &key);
void writePersisted(KeyValueStore &store, const QString &key, const QJsonObject &state, int version);

} // namespace korvana::frame
