/*
 * Keeps the selected category ids, a has-set flag and the owning user id in memory. After every
 * change it writes all three through writePersisted and emits changed. Ids are normalised when
 * they are loaded, set, toggled and looked up, so numeric texts and numbers compare equal.
 * setActiveUser wipes the selection when the user differs, so one account does not inherit
 * another's choices.
 */
#include "PreferencesStore.h"

namespace korvana::frame {

PreferencesStore::PreferencesStore(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // With nothing persisted, the defaults stay: an empty selection, not set, and a null user.
    if (const auto rec = readPersisted(m_store, QString::fromLatin1(Key))) {
        for (const QJsonValue &id : rec->state.value(QLatin1String("selectedCategoryIds")).toArray())
            m_selected.append(normalisedId(id));
        // A missing or non-boolean flag reads as false.
        m_hasSet = rec->state.value(QLatin1String("hasSetPreferences")).toBool(false);
        const QJsonValue user = rec->state.value(QLatin1String("userId"));
        // A stored JSON null or a missing value leaves the user id null.
        if (user.isString())
            m_userId = user.toString();
    }
}

QJsonValue PreferencesStore::normalisedId(const QJsonValue &id)
{
    // Ids arrive as numbers from the service and as numbers or texts from screens; "7" and 7 are one id.
    if (id.isString()) {
        bool ok = false;
        // toLongLong fails on anything that is not an integer text, so "7" becomes 7 while "7.5"
        // or "abc" stays a text.
        const qint64 n = id.toString().toLongLong(&ok);
        if (ok)
            return QJsonValue(n);
    }
    return id;
}

void PreferencesStore::persist()
{
    const QJsonObject state {
        { QStringLiteral("selectedCategoryIds"), m_selected },
        { QStringLiteral("hasSetPreferences"), m_hasSet },
        { QStringLiteral("userId"), m_userId.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_userId) },
    };
    writePersisted(m_store, QString::fromLatin1(Key), state, Version);
    emit changed();
}

void PreferencesStore::setActiveUser(const QString &userId)
{
    // QString equality treats null and "" as equal, so nullness is compared too; going from a null
    // user to "" therefore still resets.
    if (userId == m_userId && userId.isNull() == m_userId.isNull())
        return;
    m_selected = QJsonArray();
    m_hasSet = false;
    m_userId = userId;
    persist();
}

void PreferencesStore::setSelectedCategories(const QJsonArray &ids, const QString &userId)
{
    QJsonArray list;
    for (const QJsonValue &id : ids)
        list.append(normalisedId(id));
    m_selected = list;
    // The flag follows the list, so saving an empty list marks the preferences as unset.
    m_hasSet = !m_selected.isEmpty();
    // An empty user id keeps the current owner.
    if (!userId.isEmpty())
        m_userId = userId;
    persist();
}

void PreferencesStore::setSelectedCategories(const QVariantList &ids, const QString &userId)
{
    setSelectedCategories(QJsonArray::fromVariantList(ids), userId);
}

void PreferencesStore::toggleCategory(const QVariant &id)
{
    const QJsonValue key = normalisedId(QJsonValue::fromVariant(id));
    // A linear scan; only the first equal entry is removed, and hasSetPreferences is left as it
    // is.
    for (qsizetype i = 0; i < m_selected.size(); ++i) {
        if (m_selected.at(i) == key) {
            m_selected.removeAt(i);
            persist();
            return;
        }
    }
    m_selected.append(key);
    persist();
}

bool PreferencesStore::isCategorySelected(const QVariant &id) const
{
    return m_selected.contains(normalisedId(QJsonValue::fromVariant(id)));
}

void PreferencesStore::resetPreferences()
{
    m_selected = QJsonArray();
    m_hasSet = false;
    // Unlike setActiveUser, this also clears the owner back to null.
    m_userId = QString();
    persist();
}

} // namespace korvana::frame
