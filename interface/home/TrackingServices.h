#pragma once

#include "ScreenTracking.h"
#include "TrackingManager.h"
#include "TrackingStore.h"

namespace korvana {
class AuthProvider;
}

namespace korvana::home {

// The program's instances over the local store (korvana::storage()).
TrackingStore &useTrackingStore();
TrackingManager &useTrackingManager();
ScreenTracking &useScreenTracking();

// Mounts tracking for the life of the interface (once, by the root frame): the session's user, the
// network, the window's state and the flush timer.
void mountTracking(AuthProvider &auth);

// `flushTrackingOnSignOut` of the program's manager; the error when the queue could not be sent.
QCoro::Task<std::optional<QString>> flushTrackingOnSignOut();

} // namespace korvana::home
