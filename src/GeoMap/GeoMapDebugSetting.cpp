/*
 * Looks the setting up anew on each call and gives null while the manager or its fly-view settings
 * are missing.
 */
#include "GeoMapDebugSetting.h"

#include "FlyViewSettings.h"
#include "SettingsManager.h"

namespace GeoMapDebugSetting {

Fact *fact()
{
    SettingsManager *manager = SettingsManager::instance();
    if (!manager || !manager->flyViewSettings()) {
        return nullptr;
    }
    return manager->flyViewSettings()->geoMapDebugUI();
}

} // namespace GeoMapDebugSetting
