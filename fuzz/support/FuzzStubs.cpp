// The fact system reaches the settings subsystem for display-unit preferences and setting
// metadata. A fuzz run has no settings: these stand-ins answer as an application without them.

#include "SettingsManager.h"
#include "SettingsProviders.h"
#include "UnitsSettings.h"

SettingsManager *SettingsManager::instance()
{
    return nullptr;
}

void SettingsManager::adjustSettingMetaData(const QString &, FactMetaData &, bool &)
{
}

SettingsFact *UnitsSettings::horizontalDistanceUnits() { return nullptr; }
SettingsFact *UnitsSettings::verticalDistanceUnits() { return nullptr; }
SettingsFact *UnitsSettings::areaUnits() { return nullptr; }
SettingsFact *UnitsSettings::speedUnits() { return nullptr; }
SettingsFact *UnitsSettings::temperatureUnits() { return nullptr; }
SettingsFact *UnitsSettings::weightUnits() { return nullptr; }

namespace SettingsProviders {
void showRebootAppMessage(const QString &, const QString &)
{
}
} // namespace SettingsProviders

// Facts of a fuzz run never belong to a fact group.
#include "FactGroup.h"

void FactGroup::_factSignalDeferred()
{
}

// A camera's setting facts log under the camera control's category, which is defined with the
// camera control (not part of a fuzz build).
#include "MOXLoggingCategory.h"
MOX_LOGGING_CATEGORY(VehicleCameraControlLog, "Camera.VehicleCameraControl")
