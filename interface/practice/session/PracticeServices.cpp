/*
 * Brings practice state back from the device in a fixed order (attempts, outbox, preferences),
 * ties sync to the auth session, and sends the outbox right away when someone is already signed
 * in.
 */
#include "PracticeServices.h"

#include "AppVisibility.h"
#include "AttemptStore.h"
#include "AttemptSync.h"
#include "AuthProvider.h"
#include "PracticeSessionStorage.h"
#include "QuizPreferences.h"

namespace korvana::practice {

void startPracticeServices(AuthProvider *auth)
{
    AttemptStore::instance().restore();
    AttemptSync &sync = AttemptSync::instance();
    sync.restoreOutbox();
    QuizPreferences::instance().restore();
    sync.followSession(auth);
    QObject::connect(&appVisibility(), &AppVisibility::visibleChanged, &sync, [](bool visible) {
        // Only hiding flushes; becoming visible does nothing here.
        if (visible)
            return;
        PracticeSessionStorage::instance().flushAll();
        AttemptStore::instance().flushPersistence();
    });
    if (auth && !auth->userId().isEmpty())
        sync.drainOutbox();
}

} // namespace korvana::practice
