/*
 * Declares the QML-facing store of chosen exam categories. Its three read-only properties share
 * the changed signal, and every write goes through a method that persists at once.
 */
#pragma once

#include "KeyValueStore.h"

#include <QJsonArray>
#include <QObject>
#include <QVariant>

namespace korvana::frame {

// `usePreferencesStore`: the exam categories the user chose, persisted under "preferences-storage".
class PreferencesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList selectedCategoryIds READ selectedCategoryIdsVariant NOTIFY changed)
    Q_PROPERTY(bool hasSetPreferences READ hasSetPreferences NOTIFY changed)
    Q_PROPERTY(QVariant userId READ userIdVariant NOTIFY changed)
public:
    // This is the storage key, and Version is stamped on each write.
    static constexpr const char *Key = "preferences-storage";
    static constexpr int Version = 0;

    explicit PreferencesStore(KeyValueStore &store, QObject *parent = nullptr);

    QJsonArray selectedCategoryIds() const { return m_selected; }
    // QML sees the ids as a variant list, converted again on each read.
    QVariantList selectedCategoryIdsVariant() const { return m_selected.toVariantList(); }
    bool hasSetPreferences() const { return m_hasSet; }
    QString userId() const { return m_userId; } // null when none
    // A null id is exposed as a QVariant holding nullptr, so QML sees null rather than an empty
    // string.
    QVariant userIdVariant() const { return m_userId.isNull() ? QVariant::fromValue(nullptr) : QVariant(m_userId); }

    // A different user starts from the initial values (with that user); the same user changes nothing.
    Q_INVOKABLE void setActiveUser(const QString &userId);
    // The QJsonArray overload does the work; the variant overload converts its list and forwards
    // to it.
    void setSelectedCategories(const QJsonArray &ids, const QString &userId = {});
    Q_INVOKABLE void setSelectedCategories(const QVariantList &ids, const QString &userId = {});
    Q_INVOKABLE void toggleCategory(const QVariant &id);
    Q_INVOKABLE bool isCategorySelected(const QVariant &id) const;
    Q_INVOKABLE void resetPreferences();

signals:
    void changed();

private:
    void persist();
    static QJsonValue normalisedId(const QJsonValue &id);

    // Held by reference, so the store must outlive this object.
    KeyValueStore &m_store;
    QJsonArray m_selected;
    // True only after a non-empty list was set; toggling does not change it.
    bool m_hasSet = false;
    QString m_userId;
};

} // namespace korvana::frame
