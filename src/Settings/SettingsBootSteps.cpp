// The settings' part of the application's start-up: every settings group is created first, then the
// command-line system id is stored as the station's MAVLink system id.

#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "MavlinkSettings.h"
#include "SettingsManager.h"

MOX_BOOT_STEP(SettingsManager, [](MOXApplication &) {
    SettingsManager *manager = SettingsManager::instance();
    if (!manager) {
        return false;
    }
    manager->init();
    return true;
})

MOX_BOOT_STEP(SystemId, [](MOXApplication &app) {
    SettingsManager *manager = SettingsManager::instance();
    if (!manager || !manager->mavlinkSettings()) {
        return false;
    }
    if (app.systemId() != 0) {
        manager->mavlinkSettings()->gcsMavlinkSystemID()->setRawValue(static_cast<uint>(app.systemId()));
    }
    return true;
})
