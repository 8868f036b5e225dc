/*
 * Simulates a vehicle's takeoff: a mission start sets a climb target in the shared FlightState,
 * and each sendRound() moves the altitude towards it and then reports the result as telemetry.
 * Tests change the public fields between rounds to shape what the station sees. The object belongs
 * to the vehicle as its child, which is also how install() finds it again.
 */
#include "ScriptedVehicleTakeoff.h"

#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMission.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

ScriptedVehicleTakeoff *ScriptedVehicleTakeoff::install(ScriptedVehicle &vehicle)
{
    // A second install returns the first object, so the fields a test has set survive.
    if (auto *existing = vehicle.findChild<ScriptedVehicleTakeoff *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    (void) ScriptedVehicleCommands::install(vehicle);
    return new ScriptedVehicleTakeoff(vehicle);
}

// Members are initialised in the order of their declaration, and reportMissionCurrent is declared
// before _mission. Its initialiser therefore fetches the mission itself; _mission is not set yet
// at that point. Being a reference, it changes the mission flight's own flag when written.
ScriptedVehicleTakeoff::ScriptedVehicleTakeoff(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _mission(ScriptedVehicleMission::install(vehicle))
    , reportMissionCurrent(ScriptedVehicleMission::install(vehicle)->flight()->reportsCurrent)
{
    homeLatitude = vehicle.flightState().latitude;
    homeLongitude = vehicle.flightState().longitude;

    vehicle.setCommandHandler(MAV_CMD_MISSION_START, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &) {
        // A refused start leaves mode, climb target and mission flight as they were.
        if (!v.armed()) {
            return ScriptedVehicle::CommandReply{MAV_RESULT_DENIED};
        }
        const QList<mavlink_mission_item_int_t> &items = _mission->items(MAV_MISSION_TYPE_MISSION);
        if (startSwitchesToAuto) {
            v.flightState().customMode = v.isPX4() ? kPx4MissionMode : kAutoMode;
        }
        // ArduPilot's item 0 is Home and item 1 the takeoff; PX4 has no Home item and climbs to
        // its first takeoff item's altitude.
        double climbTo = (!v.isPX4() && (items.size() > 1)) ? items.at(1).z : 10.0;
        // A PX4 mission whose first takeoff item has z = 15 climbs to 15 m, wherever that item
        // stands in the list; without a takeoff item the 10 m from above remain.
        if (v.isPX4()) {
            const auto takeoffItem = std::find_if(items.cbegin(), items.cend(),
                                                  [](const mavlink_mission_item_int_t &item) { return item.command == MAV_CMD_NAV_TAKEOFF; });
            if (takeoffItem != items.cend()) {
                climbTo = takeoffItem->z;
            }
        }
        v.flightState().targetRelativeAltitude = !qIsNaN(startAltitude) ? startAltitude : climbTo;
        _mission->flight()->start();
        // Sent after the mode change, so the station learns of the new mode without waiting for
        // the next round.
        v.sendHeartbeat();
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
}

void ScriptedVehicleTakeoff::sendMissionCurrent()
{
    _mission->flight()->sendMissionCurrent();
}

void ScriptedVehicleTakeoff::placeAt(double latitude, double longitude, bool andHome)
{
    // Only the horizontal position changes; the altitudes stay as they are.
    _vehicle.flightState().latitude = latitude;
    _vehicle.flightState().longitude = longitude;
    if (andHome) {
        homeLatitude = latitude;
        homeLongitude = longitude;
    }
}

void ScriptedVehicleTakeoff::sendRound(double dtSeconds)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    if (_vehicle.armed()) {
        const double error = f.targetRelativeAltitude - f.relativeAltitude;
        const double step = climbRate * dtSeconds;
        // The step is capped at the remaining error, so the altitude ends exactly on target: at 3
        // m/s and 1 s rounds a 20 m climb runs 3, 6 ... 18, 20. The same rate limits a descent.
        // The step must not be negative, as std::clamp needs its lower bound first.
        f.relativeAltitude += std::clamp(error, -step, step);
    }
    f.altitudeAmsl = f.homeAltitudeAmsl + f.relativeAltitude;
    // The low 31 bits of the wall clock serve as the boot time; they start again from 0 after
    // about 24.8 days.
    const uint32_t bootMs = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
    // MAVLink carries degrees times 1e7; rounding avoids the loss of one unit that a plain cast
    // can cause.
    const int32_t lat = static_cast<int32_t>(std::lround(f.latitude * 1e7));
    const int32_t lon = static_cast<int32_t>(std::lround(f.longitude * 1e7));

    _vehicle.sendHeartbeat();
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const float q[4] = {1, 0, 0, 0};
        (void) mavlink_msg_home_position_pack_chan(s, c, ch, m, static_cast<int32_t>(std::lround(homeLatitude * 1e7)),
                                                   static_cast<int32_t>(std::lround(homeLongitude * 1e7)),
                                                   static_cast<int32_t>(f.homeAltitudeAmsl * 1000), 0, 0, 0, q, 0, 0, 0, 0);
    });
    // The time is widened to 64 bits before it is multiplied, since the microseconds would
    // overflow 32 bits. HDOP travels in hundredths: 0.8 becomes 80.
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_gps_raw_int_pack_chan(s, c, ch, m, static_cast<uint64_t>(bootMs) * 1000, fixType, lat, lon,
                                                 static_cast<int32_t>(f.altitudeAmsl * 1000), static_cast<uint16_t>(std::lround(hdop * 100)), 120,
                                                 0, 0, satellites, 0, 0, 0, 0, 0, 0);
    });
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, bootMs, lat, lon, static_cast<int32_t>(f.altitudeAmsl * 1000),
                                                         static_cast<int32_t>(f.relativeAltitude * 1000), 0, 0, 0, 0);
    });
    if (sendsLandedState) {
        uint8_t landed = MAV_LANDED_STATE_ON_GROUND;
        // The altitude has already moved in this round: armed at 3 m/s with a target of 10 m, a
        // first step of 0.1 s ends at 0.3 m and reports TAKEOFF, while one of 1 s ends at 3 m and
        // reports IN_AIR at once.
        if (_vehicle.armed() && (f.relativeAltitude > 0.5)) {
            landed = MAV_LANDED_STATE_IN_AIR;
        } else if (_vehicle.armed() && (f.targetRelativeAltitude > f.relativeAltitude + 0.5)) {
            landed = MAV_LANDED_STATE_TAKEOFF;
        }
        _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_extended_sys_state_pack_chan(s, c, ch, m, MAV_VTOL_STATE_UNDEFINED, landed);
        });
    }
    const uint32_t sensors = f.sensorsPresent | kPrearmCheckBit;
    // The check is reported as present and enabled in either case, so a failed one shows up as
    // unhealthy and not as missing.
    const uint32_t health = prearmPassed ? (f.sensorsHealth | kPrearmCheckBit) : (f.sensorsHealth & ~kPrearmCheckBit);
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_sys_status_pack_chan(s, c, ch, m, sensors, f.sensorsEnabled | kPrearmCheckBit, health, 250, 16000, 100,
                                                static_cast<int8_t>(battery), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    });
}
