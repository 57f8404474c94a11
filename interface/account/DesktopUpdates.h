#pragma once

#include "DesktopUpdater.h"

#include <QCoroTask>

namespace korvana::account {

class DesktopOAuthCallback;

// The program's updater state and sign-in completion, created by the composition root; null before.
updater::DesktopUpdater *programUpdater();
void setProgramUpdater(updater::DesktopUpdater *updater);
DesktopOAuthCallback *programOAuthCallback();
void setProgramOAuthCallback(DesktopOAuthCallback *callback);

// fetchDesktopUpdateConfig: the active public policy row "desktop.update" for the desktop with the highest
// priority; nothing without a row; the read error otherwise.
QCoro::Task<updater::DesktopUpdaterEnvironment::ConfigResult> fetchDesktopUpdateConfig();

// The updater state wired to the backend client, the local store and the host updater (`hostConfig`:
// manifest endpoint, key and install target; empty endpoint or key: the backend's and the settings').
updater::DesktopUpdaterEnvironment desktopUpdaterEnvironment(const updater::HostUpdaterConfig &hostConfig);

} // namespace korvana::account
