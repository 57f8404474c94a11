#pragma once

#include "QueryClient.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace korvana::frame {

// ["user-preferences", userId]: the categories the user chose on the service, as
// {"selectedCategoryIds": [...]}, or null when there are none. The user is part of the key so that two
// accounts on one machine never share an entry; invalidating the prefix ["user-preferences"] reaches all.
QueryOptions userPreferencesQuery(const QString &userId);
QCoro::Task<QJsonValue> fetchUserPreferences(QString userId);

// `upsert_user_preference`: a null argument leaves that preference unchanged; the stored row comes back.
// Throws BackendError on failure.
QCoro::Task<QJsonObject> upsertUserPreference(std::optional<QString> theme, std::optional<QString> language);

} // namespace korvana::frame
