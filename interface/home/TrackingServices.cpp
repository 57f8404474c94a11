/*
 * Holds the program's tracking store, manager and screen tracker as function-local statics built
 * on first use. mountTracking wires the manager once: application state, session and network are
 * attached before start() runs the flush timer.
 */
#include "TrackingServices.h"
#include "CompositionRoot.h"

#include "AuthProvider.h"
#include "FrameServices.h"
#include "NetworkStatus.h"

namespace korvana::home {

TrackingStore &useTrackingStore()
{
    // The comma expression calls composition::lazyCreation before constructing, only on the first
    // call. The object is never deleted, so the returned reference stays valid for the process.
    static auto *s = (composition::lazyCreation("TrackingStore"), new TrackingStore(frame::appKeyValueStore()));
    return *s;
}

TrackingManager &useTrackingManager()
{
    static auto *m = (composition::lazyCreation("TrackingManager"), new TrackingManager(useTrackingStore()));
    return *m;
}

ScreenTracking &useScreenTracking()
{
    static auto *s = (composition::lazyCreation("ScreenTracking"), new ScreenTracking);
    return *s;
}

void mountTracking(AuthProvider &auth)
{
    static bool mounted = false;
    if (mounted)
        return;
    mounted = true;
    TrackingManager &m = useTrackingManager();
    m.followApplicationState();
    m.attachSession(auth);
    m.attachNetwork(networkState());
    m.start();
    useScreenTracking().followApplicationState();
}

QCoro::Task<std::optional<QString>> flushTrackingOnSignOut()
{
    return useTrackingManager().flushTrackingOnSignOut();
}

} // namespace korvana::home
