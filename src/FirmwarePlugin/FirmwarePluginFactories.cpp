// The autopilot families of the program. Each factory registers itself when constructed; both
// live in this one file so that the registration order (ArduPilot, then PX4) is fixed.

#include "APMFirmwarePluginFactory.h"
#include "PX4FirmwarePluginFactory.h"

namespace FirmwarePluginFactories {

APMFirmwarePluginFactory apmFirmwarePluginFactory;
PX4FirmwarePluginFactory px4FirmwarePluginFactory;

} // namespace FirmwarePluginFactories
