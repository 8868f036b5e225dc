// Vehicle: guided actions. Flight-mode dependent actions go to the firmware plugin after the
// vehicle's capability gate; the rest are fixed commands.

#include "Vehicle.h"

#include "FactMetaData.h"
#include "FirmwarePlugin.h"
#include "FlyViewSettings.h"
#include "MOXAppMessage.h"
#include "MAVLinkProtocol.h"
#include "SettingsManager.h"
#include "TerrainQueryCoordinator.h"
#include "VehicleLinkManager.h"
#include "VehicleSupports.h"

#include <QtCore/QtMath>

#include <cmath>

// Passes the capability answer through and shows the message when it is false, so a caller can
// test and report in one expression. Use it only for an action the user asked for, because each
// refusal shows a message.
bool Vehicle::_guidedGate(bool supported, const QString &message) const
{
    if (!supported) {
        MOX::showAppMessage(message);
    }
    return supported;
}

bool Vehicle::guidedMode() const
{
    return _firmwarePlugin && _firmwarePlugin->isGuidedMode(this);
}

void Vehicle::setGuidedMode(bool guidedMode)
{
    if (_firmwarePlugin) {
        _firmwarePlugin->setGuidedMode(this, guidedMode);
    }
}

// Two gates in order: guided mode for any return, then smart RTL only if that was requested. The
// && keeps the second gate, and its message, out of a plain return.
void Vehicle::guidedModeRTL(bool smartRTL)
{
    if (!_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        return;
    }
    // A return the vehicle cannot do is refused here, not turned into another one.
    if (smartRTL && !_guidedGate(_vehicleSupports->smartRTL(), tr("Smart RTL not supported by vehicle."))) {
        return;
    }
    _firmwarePlugin->guidedModeRTL(this, smartRTL);
}

void Vehicle::guidedModeLand()
{
    if (_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeLand(this);
    }
}

void Vehicle::guidedModeTakeoff(double altitudeRelative)
{
    if (_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeTakeoff(this, altitudeRelative);
    }
}

// The four limits are asked from the plugin on each call and not stored here, so they follow
// whatever the plugin currently reports for this vehicle.
double Vehicle::minimumTakeoffAltitudeMeters() { return _firmwarePlugin->minimumTakeoffAltitudeMeters(this); }
double Vehicle::maximumHorizontalSpeedMultirotorMetersSecond() { return _firmwarePlugin->maximumHorizontalSpeedMultirotorMetersSecond(this); }
double Vehicle::maximumEquivalentAirspeed() { return _firmwarePlugin->maximumEquivalentAirspeed(this); }
double Vehicle::minimumEquivalentAirspeed() { return _firmwarePlugin->minimumEquivalentAirspeed(this); }

// Returns true only if the plugin accepted the target. An unsupported mode or too great a distance
// is shown to the user; an invalid vehicle position or target gives false with no message, so the
// caller has to handle that case.
bool Vehicle::guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    if (!_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        return false;
    }
    if (!_coordinate.isValid() || !gotoCoord.isValid()) {
        return false;
    }
    // Limit used until the settings are initialized. Both this and the setting's raw value are in
    // metres.
    double maxDistance = 1000.0;
    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->initialized()) {
        maxDistance = settings->flyViewSettings()->maxGoToLocationDistance()->rawValue().toDouble();
    }
    // Compared in metres over the ground; QGeoCoordinate leaves altitude out of distanceTo. With a
    // limit of 1000, a target 1200 m away is refused and one at exactly 1000 m passes.
    if (_coordinate.distanceTo(gotoCoord) > maxDistance) {
        // Converted for the text alone, never for the check. With feet as the unit, 1000 m becomes
        // 3280.84 and is shown as 3281.
        const double converted = FactMetaData::metersToAppSettingsHorizontalDistanceUnits(maxDistance).toDouble();
        MOX::showAppMessage(tr("New location is too far. Must be less than %1 %2.")
                           .arg(static_cast<qint64>(std::round(converted)))
                           .arg(FactMetaData::appSettingsHorizontalDistanceUnitsString()));
        return false;
    }
    return _firmwarePlugin->guidedModeGotoLocation(this, gotoCoord, forwardFlightLoiterRadius);
}

// The change and the pause flag go to the plugin in one call, which leaves it to the firmware how
// the two are combined.
void Vehicle::guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle)
{
    if (_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeChangeAltitude(this, altitudeChange, pauseVehicle);
    }
}

// Has its own capability gate and not the general guided mode one, so a vehicle may support guided
// flight and still refuse this.
void Vehicle::guidedModeChangeHeading(const QGeoCoordinate &headingCoord)
{
    if (_guidedGate(_vehicleSupports->changeHeading(), tr("Change Heading not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeChangeHeading(this, headingCoord);
    }
}

void Vehicle::guidedModeChangeGroundSpeedMetersSecond(double groundspeed)
{
    if (_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeChangeGroundSpeedMetersSecond(this, groundspeed);
    }
}

void Vehicle::guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed)
{
    if (_guidedGate(_vehicleSupports->guidedMode(), tr("Guided mode not supported by Vehicle."))) {
        _firmwarePlugin->guidedModeChangeEquivalentAirspeedMetersSecond(this, airspeed);
    }
}

void Vehicle::pauseVehicle()
{
    if (_guidedGate(_vehicleSupports->pauseVehicle(), tr("Pause not supported by vehicle."))) {
        _firmwarePlugin->pauseVehicle(this);
    }
}

// These two have no capability gate here; whether the vehicle can do it is left to the plugin.
void Vehicle::startTakeoff() { _firmwarePlugin->startTakeoff(this); }
void Vehicle::startMission() { _firmwarePlugin->startMission(this); }

// Sent as a fixed command, without the plugin. The altitude is above mean sea level, which matches
// MAV_FRAME_GLOBAL in the first branch; a height relative to home would put the circle at the
// wrong level.
void Vehicle::guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude)
{
    if (!_guidedGate(_vehicleSupports->orbitMode(), tr("Orbit mode not supported by Vehicle."))) {
        return;
    }
    // In MAVLink commands NaN marks a parameter as not given. A 0 in its place could be taken as a
    // real value.
    const float nan = qQNaN();
    // COMMAND_INT is preferred because it keeps the position precise. COMMAND_LONG carries
    // latitude and longitude as floats, whose step between 64 and 128 degrees is about 0.0000076
    // degrees, or some 0.85 m on the ground at the equator.
    if (_capabilityBits & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        sendCommandInt(_defaultComponentId, MAV_CMD_DO_ORBIT, MAV_FRAME_GLOBAL, true, static_cast<float>(radius), nan, 5.0f, nan,
                       centerCoord.latitude(), centerCoord.longitude(), static_cast<float>(amslAltitude));
    } else {
        sendCommandLong(_defaultComponentId, MAV_CMD_DO_ORBIT, true, static_cast<float>(radius), nan, 5.0f, nan,
                        static_cast<float>(centerCoord.latitude()), static_cast<float>(centerCoord.longitude()),
                        static_cast<float>(amslAltitude));
    }
}

// Checks the coordinate before the gate, so an invalid one gives false without a message. The
// stored altitude and both signals change only after the plugin has accepted the target; a refusal
// leaves the earlier state as it was.
bool Vehicle::guidedModeROI(const QGeoCoordinate &centerCoord, double relativeAltitudeMeters)
{
    if (!centerCoord.isValid()) {
        return false;
    }
    if (!_guidedGate(_vehicleSupports->roiMode(), tr("ROI mode not supported by Vehicle."))) {
        return false;
    }
    // A missing altitude, given as NaN or infinity, becomes 0. This also keeps NaN out of the
    // stored value, where it means that none has been set yet.
    const double altitude = std::isfinite(relativeAltitudeMeters) ? relativeAltitudeMeters : 0.0;
    if (!_firmwarePlugin->guidedModeROI(this, centerCoord, altitude)) {
        return false;
    }
    if (std::isnan(_roiRelativeAltitudeMeters) || (altitude != _roiRelativeAltitudeMeters)) {
        _roiRelativeAltitudeMeters = altitude;
        emit roiRelativeAltitudeMetersChanged();
    }
    // Sent after the altitude has been stored, so a listener that reads the altitude here gets the
    // one that belongs to this coordinate. It goes out on each success, even if the target is the
    // same as before.
    emit roiCoordChanged(centerCoord);
    return true;
}

// Same choice as for the orbit: COMMAND_INT if the vehicle announces it, otherwise COMMAND_LONG.
// The parameters are NaN because clearing a target needs no position.
void Vehicle::stopGuidedModeROI()
{
    if (!_guidedGate(_vehicleSupports->roiMode(), tr("ROI mode not supported by Vehicle."))) {
        return;
    }
    const float nan = qQNaN();
    if (_capabilityBits & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        sendCommandInt(_defaultComponentId, MAV_CMD_DO_SET_ROI_NONE, MAV_FRAME_GLOBAL, true, nan, nan, nan, nan, qQNaN(), qQNaN(), nan);
    } else {
        sendCommandLong(_defaultComponentId, MAV_CMD_DO_SET_ROI_NONE, true, nan, nan, nan, nan, nan, nan, nan);
    }
}

// Goes straight out, with no capability gate and no question to the user, so any confirmation
// belongs in the caller. It uses the same command as forceArm(): the first parameter, 0 here and 1
// there, decides between disarming and arming, so the two must not be mixed up.
void Vehicle::emergencyStop()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_COMPONENT_ARM_DISARM, true, 0.0f, 21196.0f);
}

void Vehicle::forceArm()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_COMPONENT_ARM_DISARM, true, 1.0f, 2989.0f);
}

// The altitude goes out as the command's first parameter, narrowed to float.
void Vehicle::abortLanding(double climbOutAltitude)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_DO_GO_AROUND, true, static_cast<float>(climbOutAltitude));
}

// Deploy and retract differ only in the second parameter: 0 here, 1 in landingGearRetract().
void Vehicle::landingGearDeploy()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_AIRFRAME_CONFIGURATION, true, -1.0f, 0.0f);
}

void Vehicle::landingGearRetract()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_AIRFRAME_CONFIGURATION, true, -1.0f, 1.0f);
}

// Sends a transition only if the request differs from the state now held. The field is not changed
// here, so until it is updated elsewhere a repeated request is sent again.
void Vehicle::setVtolInFwdFlight(bool vtolInFwdFlight)
{
    if (vtolInFwdFlight != _vtolInFwdFlight) {
        sendCommandLong(_defaultComponentId, MAV_CMD_DO_VTOL_TRANSITION, true,
                        static_cast<float>(vtolInFwdFlight ? MAV_VTOL_STATE_FW : MAV_VTOL_STATE_MC));
    }
}

// On other firmware this does nothing and shows no message. The second parameter is 2 to enable
// and 0 to disable, so it is not a plain 0 or 1 flag.
void Vehicle::motorInterlock(bool enable)
{
    if (apmFirmware()) {
        sendCommandLong(_defaultComponentId, MAV_CMD_DO_AUX_FUNCTION, true, 32.0f, enable ? 2.0f : 0.0f);
    }
}

void Vehicle::triggerSimpleCamera()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_DO_DIGICAM_CONTROL, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The action number is passed on unchanged as the second parameter, so the caller must use the
// values the gripper command defines.
void Vehicle::sendGripperAction(int gripperAction)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_DO_GRIPPER, true, 0.0f, static_cast<float>(gripperAction));
}

// Expects the station's numbering, in which item 0 is the home position, and converts it to that
// of the vehicle.
void Vehicle::setCurrentMissionSequence(int seq)
{
    // Firmware without a home item in its mission counts from the first real item: station item 1
    // becomes 0, and item 0 becomes -1, which is refused below. With a home item the number stays
    // as it is.
    if (!_firmwarePlugin->missionHasHomeItem()) {
        seq--;
    }
    // A sequence before the first real item would wrap to 65535 on the wire: the vehicle would be
    // told to jump to an item that does not exist.
    if ((seq < 0) || (seq > UINT16_MAX - 1)) {
        qCWarning(VehicleLog) << "setCurrentMissionSequence: sequence out of range, nothing sent:" << seq;
        return;
    }
    // The range check above makes this cast exact: what remains lies between 0 and 65534.
    const uint16_t sequence = static_cast<uint16_t>(seq);
    // Gives the command together with an older message for the same purpose as its fallback. The
    // sequence is captured by value, so the lambda stays valid even if it runs after this method
    // has returned.
    sendCommandWithFallback(
        [this, sequence]() {
            (void) sendStationMessage("setCurrentMissionSequence", [this, sequence](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                                    mavlink_message_t *message) {
                (void) mavlink_msg_mission_set_current_pack_chan(systemId, compId, channel, message, _id, _compID, sequence);
            });
        },
        false, _defaultComponentId, MAV_CMD_DO_SET_MISSION_CURRENT, true, static_cast<float>(sequence), 0, 0, 0, 0, 0, 0);
}

void Vehicle::setEstimatorOrigin(const QGeoCoordinate &centerCoord)
{
    // The coordinate is copied into the lambda because the caller's reference may be gone by the
    // time the fallback runs.
    sendCommandWithFallback([this, centerCoord]() { setEstimatorOrigin_SET_GPS_GLOBAL_ORIGIN(centerCoord); }, true, _defaultComponentId,
                            MAV_CMD_DO_SET_GLOBAL_ORIGIN, false, 0, 0, 0, 0, centerCoord.latitude(), centerCoord.longitude(),
                            static_cast<float>(centerCoord.altitude()));
}

// Message form of setEstimatorOrigin(), which passes it on as the fallback. The wire format uses
// integers: degrees times 10,000,000 and altitude in millimetres. A latitude of 47.5 becomes
// 475000000 and 488.5 m becomes 488500. Even 180 degrees gives 1800000000, which still fits in 32
// bits.
void Vehicle::setEstimatorOrigin_SET_GPS_GLOBAL_ORIGIN(const QGeoCoordinate &centerCoord)
{
    // time_usec carries the time the origin was set (the protocol allows 0 for "unknown"; a real
    // time is more useful than a converted not-a-number).
    const uint64_t timeUsec = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000;
    // A QGeoCoordinate made without an altitude returns NaN, and converting NaN to an integer is
    // undefined in C++. Such an origin is sent with altitude 0.
    const double altitude = std::isfinite(centerCoord.altitude()) ? centerCoord.altitude() : 0.0;
    (void) sendStationMessage("setEstimatorOrigin", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_set_gps_global_origin_pack_chan(systemId, compId, channel, message, _id,
                                                           static_cast<int32_t>(centerCoord.latitude() * 1e7),
                                                           static_cast<int32_t>(centerCoord.longitude() * 1e7),
                                                           static_cast<int32_t>(altitude * 1000.0), timeUsec);
    });
}

// With an invalid coordinate or no terrain coordinator the request is dropped without a message,
// and the home position stays as it was.
void Vehicle::doSetHome(const QGeoCoordinate &coord)
{
    // The home goes to the terrain height at the coordinate, looked up first.
    if (coord.isValid() && _terrainQueryCoordinator) {
        _terrainQueryCoordinator->doSetHome(coord);
    }
}
