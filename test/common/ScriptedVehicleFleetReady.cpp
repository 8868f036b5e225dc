/*
 * Derives a ground position from the system id and writes a parked, disarmed, healthy state into
 * the vehicle's flight state. install() copies the spot into both position and Home, then hands
 * the same coordinates to the takeoff behaviour, which it returns to the caller.
 */
#include "ScriptedVehicleFleetReady.h"

#include "ScriptedVehicle.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleTakeoff.h"

#include <QtCore/QtMath>

#include <cmath>

QGeoCoordinate ScriptedVehicleFleetReady::spot(uint32_t systemId)
{
    // Ids 0 and 1 both give index 0, the default Home. Id 18 gives index 17, row 1 and column 1,
    // so it stands 40 m north and 40 m east of it.
    const uint32_t index = (systemId > 0) ? (systemId - 1) : 0;
    const double north = static_cast<double>(index / kPerRow) * kSpacingM;
    const double east = static_cast<double>(index % kPerRow) * kSpacingM;
    constexpr double kMetresPerDegree = 111320.0;
    const double latitude = ScriptedVehicle::kHomeLatitude + (north / kMetresPerDegree);
    // A degree of longitude shrinks with the cosine of the latitude; without the division the
    // columns would stand closer than kSpacingM.
    const double longitude = ScriptedVehicle::kHomeLongitude + (east / (kMetresPerDegree * std::cos(qDegreesToRadians(latitude))));
    return QGeoCoordinate(latitude, longitude, ScriptedVehicle::FlightState().homeAltitudeAmsl);
}

ScriptedVehicleTakeoff *ScriptedVehicleFleetReady::install(ScriptedVehicle &vehicle)
{
    ScriptedVehicle::FlightState &f = vehicle.flightState();
    const QGeoCoordinate at = spot(vehicle.options().systemId);
    f.latitude = f.homeLatitude = at.latitude();
    f.longitude = f.homeLongitude = at.longitude();
    f.relativeAltitude = f.targetRelativeAltitude = 0.0;
    f.altitudeAmsl = f.homeAltitudeAmsl;
    f.orbitRadius = 0.0;
    f.gpsFixType = 3;
    // A count already above 10 is kept.
    f.satellites = qMax<uint8_t>(f.satellites, 10);
    f.batteryRemaining = 100;
    f.sensorsPresent |= ScriptedVehicleTakeoff::kPrearmCheckBit;
    f.sensorsEnabled |= ScriptedVehicleTakeoff::kPrearmCheckBit;
    f.sensorsHealth |= ScriptedVehicleTakeoff::kPrearmCheckBit;
    vehicle.setArmed(false);
    if (vehicle.isArduPilot()) {
        // ArduCopter also offers PosHold (a flight mode slot's default) and Brake, the mode a
        // fleet's pause switches to.
        ScriptedVehicleAutopilot *autopilot = ScriptedVehicleAutopilot::install(vehicle);
        autopilot->modes.append({QStringLiteral("PosHold"), 16, 0, 0});
        autopilot->modes.append({QStringLiteral("Brake"), 17, 0, 0});
    }
    ScriptedVehicleTakeoff *takeoff = ScriptedVehicleTakeoff::install(vehicle);
    takeoff->placeAt(f.latitude, f.longitude);
    return takeoff;
}
