#pragma once

// Makes a vehicle's setup plug-in. The setup plug-ins are built above the firmware plug-ins; the
// factory of each firmware family registers itself when it is constructed (one static object per
// family, in the setup plug-ins' folder), and a firmware plug-in asks for the plug-in of its
// family through createFor().

class Vehicle;
class VehicleSetupStatus;

class SetupPluginFactory
{
public:
    enum class Family { Generic, ArduPilot, PX4 };

    /// Registers this factory as the one of the family (a later one replaces an earlier one).
    explicit SetupPluginFactory(Family family);
    virtual ~SetupPluginFactory();
    SetupPluginFactory(const SetupPluginFactory &) = delete;
    SetupPluginFactory &operator=(const SetupPluginFactory &) = delete;

    /// The vehicle's setup plug-in, a child of the vehicle.
    virtual VehicleSetupStatus *create(Vehicle *vehicle) const = 0;

    /// The family's plug-in for the vehicle; null when no factory of the family is registered.
    static VehicleSetupStatus *createFor(Family family, Vehicle *vehicle);

private:
    Family _family;
};
