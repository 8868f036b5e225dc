#pragma once

// The vehicles the layout sweep looks at the pages with: scripted vehicles that carry what real
// ones carry (a firmware's whole parameter set with its long names and values, a 5200 mAh
// battery, a mission, a geofence and rally points held on the vehicle, long status texts), each
// connected through the station's full connect sequence as the program connects one.

#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QString>

namespace LayoutSweep {

struct VehicleRecipe
{
    QString name;            ///< for the report ("ArduCopter")
    uint8_t autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    uint8_t mavType = MAV_TYPE_QUADROTOR;
    uint32_t systemId = 1;
    QString parameterFile;   ///< below test/LayoutSweep/data
    bool actuators = false;  ///< PX4 actuator metadata over MAVLink FTP
};

/// Writes a DataFlash log of a 90 s flight of that vehicle to `path`: every parameter of its
/// parameter set, its start-up texts, mode changes, attitude, a GPS track and the battery draining;
/// false when the file cannot be written.
bool writeFlightLog(const QString &path, const VehicleRecipe &recipe);

/// The vehicles by name: "arducopter", "arduplane" (a QuadPlane), "ardurover", "ardusub",
/// "px4_quadrotor", "px4_plane", "px4_vtol", "px4_rover".
VehicleRecipe recipe(const QString &name);

class SweepVehicle
{
public:
    SweepVehicle() = default;
    ~SweepVehicle();
    SweepVehicle(const SweepVehicle &) = delete;
    SweepVehicle &operator=(const SweepVehicle &) = delete;

    /// Starts the vehicle and waits until the station has it whole (parameters, mission, the
    /// connect sequence) and it is the active vehicle; false when it did not get there.
    bool start(const VehicleRecipe &recipe);
    void stop();

    Vehicle *vehicle() const { return _linked.vehicle; }
    ScriptedVehicle *scripted() const { return _linked.scripted.get(); }
    const VehicleRecipe &recipe() const { return _recipe; }

    /// Status texts of a real vehicle's length, as the firmware sends them after a start.
    void sendStatusTexts();

private:
    VehicleRecipe _recipe;
    VehicleTestSupport::LinkedVehicle _linked;
};

} // namespace LayoutSweep
