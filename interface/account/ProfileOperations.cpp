/*
 * Backend operations for the user's profile. They read the profile as a cached query, upsert the
 * profile row, save interest categories and log the desktop device. ProfileSaver and
 * continueWithInterests wrap these with busy state and user-facing messages. A profile save
 * refreshes the session's profile when a session provider exists. An interest save updates the
 * preferences store and invalidates dependent queries.
 */
#include "ProfileOperations.h"

#include "AuthProvider.h"
#include "Clock.h"
#include "Log.h"
#include "PreferencesStore.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QPointer>

namespace korvana::account {

namespace {

PostgrestBuilder profileRead(const QString &userId)
{
    // select() with no columns reads the whole row, and single() expects exactly one row for the
    // id.
    return supabase().from(QStringLiteral("user")).select().eq(QStringLiteral("id"), userId).single();
}

PostgrestBuilder profileUpsert(const QJsonObject &row)
{
    // The upsert uses "id" as the conflict column, so an existing row for the user is updated
    // instead of duplicated.
    return supabase().from(QStringLiteral("user")).upsert(row, QStringLiteral("id"));
}

PostgrestBuilder interestsCall(const QJsonArray &ids)
{
    return supabase().rpc(
        QStringLiteral("update_user_interests"), QJsonObject { { QStringLiteral("category_ids"), ids } });
}

QCoro::Task<QJsonValue> fetchUserProfile(QString userId)
{
    const PostgrestResponse res = co_await profileRead(userId).exec();
    co_return res.value();
}

MutationOptions deviceMutation()
{
    MutationOptions m;
    m.fn = [](const QJsonValue &args) -> QCoro::Task<QJsonValue> {
        const PostgrestResponse res
            = co_await supabase().rpc(QStringLiteral("log_user_device"), args.toObject()).exec();
        co_return res.value();
    };
    return m;
}

// Kept out of the coroutine: GCC 12 rejects braced initialisers inside coroutine bodies.
void invalidateAfterInterests()
{
    // These three cached queries depend on the interests and are refetched after they change.
    for (const char *key : { "user-preferences", "home-screen-data", "daily-challenge" })
        queryClient().invalidateQueries(QJsonArray { QString::fromLatin1(key) });
}

} // namespace

QueryOptions userProfileQuery(const QString &userId)
{
    QueryOptions o;
    // The user id is part of the key, so each user's profile is cached apart. An empty id disables
    // the query instead of reading with it.
    o.key = QJsonArray { QStringLiteral("user-profile"), userId };
    o.fn = [userId]() { return fetchUserProfile(userId); };
    o.enabled = !userId.isEmpty();
    return o;
}

QCoro::Task<void> saveProfile(ProfileValues values, QString userId, bool existingRow)
{
    // This is checked before any request, so a signed-out call never reaches the backend.
    if (userId.isEmpty())
        throw BackendError(QStringLiteral("You must be signed in to update your profile."));
    const QJsonObject row = profileRow(values, userId, existingRow, Clock::instance().now());
    const PostgrestResponse res = co_await profileUpsert(row).exec();
    if (res.error)
        throw *res.error;
    // The session's profile is refreshed only after a successful upsert, and only when a session
    // provider exists.
    if (AuthProvider *auth = useOptionalSession())
        co_await auth->refreshProfile();
}

QCoro::Task<void> updateUserInterests(QJsonArray categoryIds, QString userId, frame::PreferencesStore &preferences)
{
    const PostgrestResponse res = co_await interestsCall(categoryIds).exec();
    if (res.error)
        throw *res.error;
    // Local preferences change only after the backend accepted the list, so a failed call leaves
    // them as they were.
    preferences.setSelectedCategories(categoryIds, userId);
    invalidateAfterInterests();
}

QJsonObject desktopDeviceArguments()
{
    // The device arguments are fixed values, not read from the machine.
    return {
        { QStringLiteral("p_device_identifier"), QStringLiteral("gowyysf-klpplqb-ji") },
        { QStringLiteral("p_device_type"), QStringLiteral("UNKNOWN") },
        { QStringLiteral("p_os"), QStringLiteral("Unknown OS") },
        { QStringLiteral("p_os_version"), QStringLiteral("1.0.0") },
        { QStringLiteral("p_app_version"), QStringLiteral("0.0.0") },
        { QStringLiteral("p_device_model"), QStringLiteral("Desktop") },
    };
}

QCoro::Task<bool> logUserDevice()
{
    try {
        co_await queryClient().mutate(deviceMutation(), desktopDeviceArguments());
        co_return true;
    } catch (const BackendError &e) {
        // Backend failures are logged and turned into false; other exceptions are not caught here.
        logError(
            QStringLiteral("DeviceLogger"), QStringLiteral("[DeviceLogger] Failed to gather or log device info:"), e);
    }
    co_return false;
}

QCoro::Task<bool> ProfileSaver::save(ProfileValues values, QString userId, bool existingRow)
{
    // A save already running makes this return false without queuing the new values.
    if (m_saving)
        co_return false;
    QPointer<ProfileSaver> self(this);
    if (userId.isEmpty()) {
        emit alert(QStringLiteral("Error"), QStringLiteral("You must be signed in to update your profile."));
        messageBoxes().show(QStringLiteral("Error"), QStringLiteral("You must be signed in to update your profile."));
        co_return false;
    }
    m_saving = true;
    emit changed();
    bool failed = false;
    QString failure;
    try {
        co_await saveProfile(values, userId, existingRow);
    } catch (const BackendError &e) {
        failed = true;
        failure = e.message;
    }
    // If the saver was destroyed during the save, the result is returned without touching members
    // or emitting.
    if (!self)
        co_return !failed;
    m_saving = false;
    emit changed();
    if (failed) {
        const QString text = QStringLiteral("Failed to save profile: ") + failure;
        emit alert(QStringLiteral("Error"), text);
        messageBoxes().show(QStringLiteral("Error"), text);
        co_return false;
    }
    emit saved();
    co_return true;
}

QCoro::Task<bool> continueWithInterests(QJsonArray selection, QString userId, frame::PreferencesStore &preferences)
{
    // An empty selection is refused before any backend call.
    if (selection.isEmpty()) {
        toasts().showErrorMessage(QStringLiteral("Please select at least one interest to continue."));
        co_return false;
    }
    try {
        co_await updateUserInterests(selection, userId, preferences);
        co_return true;
    } catch (const BackendError &) {
        toasts().showErrorMessage(QStringLiteral("Failed to save interests."));
    }
    co_return false;
}

} // namespace korvana::account
