#pragma once

#include "ProfileRules.h"
#include "QueryClient.h"

#include <QJsonArray>
#include <QObject>

#include <QCoroTask>

namespace korvana::frame {
class PreferencesStore;
}

namespace korvana::account {

// `useGetUserProfile`: ["user-profile", userId], every column of the user's row (exactly one; an error
// is raised). Cache defaults.
QueryOptions userProfileQuery(const QString &userId);

// Saves the profile (upsert on `id`) and then refreshes the session's profile. `existingRow`: a saved
// profile exists, so no `role` is sent. Throws BackendError; without a user throws
// "You must be signed in to update your profile.".
QCoro::Task<void> saveProfile(ProfileValues values, QString userId, bool existingRow);

// `useUpdateUserInterests`: update_user_interests(category_ids); then stores the ids for the user in the
// preference store and marks "user-preferences", "home-screen-data" and "daily-challenge" stale.
// Throws BackendError.
QCoro::Task<void> updateUserInterests(QJsonArray categoryIds, QString userId, frame::PreferencesStore &preferences);

// `useLogUserDevice`: log_user_device with the desktop adapter's constants, as a mutation with the default
// retries. Failures are logged ("[DeviceLogger] Failed to gather or log device info:") and go no further.
QJsonObject desktopDeviceArguments();
QCoro::Task<bool> logUserDevice();

// The onboarding screen's save step: the alert texts of its failures ("Error" / …). Returns true on success.
class ProfileSaver : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
public:
    using QObject::QObject;
    bool isSaving() const { return m_saving; }
    // Ignored while a save runs. Shows the alert "Error" with the failure's text.
    QCoro::Task<bool> save(ProfileValues values, QString userId, bool existingRow);

signals:
    void changed();
    void alert(const QString &title, const QString &message);
    void saved();

private:
    bool m_saving = false;
};

// The soft-gate's "Continue": no selection → error toast "Please select at least one interest to
// continue."; else updateUserInterests; a failure → error toast "Failed to save interests.".
QCoro::Task<bool> continueWithInterests(QJsonArray selection, QString userId, frame::PreferencesStore &preferences);

} // namespace korvana::account
