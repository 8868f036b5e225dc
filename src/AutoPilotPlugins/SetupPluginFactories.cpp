// The setup plug-in of each firmware family. One static factory per family registers itself with
// the firmware plug-ins' SetupPluginFactory when the program loads.

#include "SetupPluginFactory.h"

#include "APMAutoPilotPlugin.h"
#include "GenericAutoPilotPlugin.h"
#include "PX4AutoPilotPlugin.h"
#include "Vehicle.h"

namespace SetupPluginFactories {

template<typename Plugin>
class FamilySetupPluginFactory final : public SetupPluginFactory
{
public:
    using SetupPluginFactory::SetupPluginFactory;

    VehicleSetupStatus *create(Vehicle *vehicle) const override { return new Plugin(vehicle, vehicle); }
};

const FamilySetupPluginFactory<GenericAutoPilotPlugin> genericSetupPluginFactory(SetupPluginFactory::Family::Generic);
const FamilySetupPluginFactory<APMAutoPilotPlugin> apmSetupPluginFactory(SetupPluginFactory::Family::ArduPilot);
const FamilySetupPluginFactory<PX4AutoPilotPlugin> px4SetupPluginFactory(SetupPluginFactory::Family::PX4);

} // namespace SetupPluginFactories
