/*
 * Loads a signed-in user's saved interests from the backend into the preferences store when the
 * store lacks them for that user. setUserId starts run only when the user really changes and
 * loading is needed. run raises isRunning around initialiseSavedInterests. That function checks
 * the store again after the fetch, because the store can change while the fetch is awaited.
 */
#include "StateInitializer.h"

#include "PreferenceOperations.h"
#include "PreferencesStore.h"
#include "QueryClient.h"

#include <QPointer>

namespace korvana::frame {

bool needsSavedInterests(const QString &userId, const PreferencesStore &preferences)
{
    // An empty id means nobody is signed in, so there is nothing to read.
    if (userId.isEmpty())
        return false;
    // Loading is needed when the store belongs to another user or has no set interests.
    return !(preferences.userId() == userId && preferences.hasSetPreferences());
}

QCoro::Task<bool> initialiseSavedInterests(QString userId, PreferencesStore &preferences, QueryClient *client)
{
    if (!needsSavedInterests(userId, preferences))
        co_return false;
    // Without an explicit client, the shared queryClient() is used.
    QueryClient &qc = client ? *client : queryClient();
    QJsonValue saved;
    try {
        saved = co_await qc.fetchQuery(userPreferencesQuery(userId));
    } catch (const BackendError &) {
        co_return false;
    }
    const QJsonArray ids = saved.toObject().value(QLatin1String("selectedCategoryIds")).toArray();
    // The user may have changed or chosen interests meanwhile; only fill what is still missing, and never
    // into the store of another user.
    const bool otherUser = !preferences.userId().isEmpty() && preferences.userId() != userId;
    // This re-check after the await stops fetched ids from overwriting interests that were chosen
    // during the fetch.
    if (ids.isEmpty() || otherUser || !needsSavedInterests(userId, preferences))
        co_return false;
    preferences.setSelectedCategories(ids, userId);
    co_return true;
}

StateInitializer::StateInitializer(PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

void StateInitializer::setUserId(const QString &userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    if (needsSavedInterests(userId, m_preferences))
        run(userId);
}

QCoro::Task<void> StateInitializer::run(QString userId)
{
    // The QPointer detects that the object was destroyed during the await, so the flag and signal
    // are not touched afterwards.
    QPointer<StateInitializer> self(this);
    m_running = true;
    emit changed();
    co_await initialiseSavedInterests(userId, m_preferences);
    if (!self)
        co_return;
    m_running = false;
    emit changed();
}

} // namespace korvana::frame
