#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace korvana {
class QueryClient;
}

namespace korvana::frame {

class PreferencesStore;

// Whether the saved interests must be read: the user is known and the store does not already hold
// set interests for that same user.
bool needsSavedInterests(const QString &userId, const PreferencesStore &preferences);

// `StateInitializer`: reads ["user-preferences"] and, when it yields at least one id, stores the ids for
// this user (which sets hasSetPreferences), so a returning user passes the interest gate on a new machine.
// Returns whether it stored anything. Failures stay in the query's error state and store nothing.
QCoro::Task<bool> initialiseSavedInterests(
    QString userId, PreferencesStore &preferences, QueryClient *client = nullptr);

class StateInitializer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
public:
    explicit StateInitializer(PreferencesStore &preferences, QObject *parent = nullptr);

    // The "authenticated-user" value changed (empty: none).
    void setUserId(const QString &userId);
    bool isRunning() const { return m_running; }

signals:
    void changed();

private:
    QCoro::Task<void> run(QString userId);

    PreferencesStore &m_preferences;
    QString m_userId;
    bool m_running = false;
};

} // namespace korvana::frame
