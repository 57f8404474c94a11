#pragma once

#include "DesktopUpdater.h"

#include <QCoroTask>

namespace korvana::account {

// fetchDesktopUpdateConfig: the active public policy row "desktop.update" for the desktop with the highest
// priority; nothing without a row; the read error otherwise.
QCoro::Task<updater::DesktopUpdaterEnvironment::ConfigResult> fetchDesktopUpdateConfig();

// The updater state wired to the backend client, the local store and the host updater (`hostConfig`:
// manifest endpoint, key and install target; empty endpoint or key: the backend's and the settings').
updater::DesktopUpdaterEnvironment desktopUpdaterEnvironment(const updater::HostUpdaterConfig &hostConfig);

} // namespace korvana::account
