/*
 * Keeps a vehicle's telemetry facts as members of one object and hands them out by pointer. A
 * received MAVLink message enters through handleMessage, and the protected handlers declared below
 * it are there to decode it into the facts. The facts are protected, so a derived class can write
 * them directly too, while QML and other C++ code reach them through the accessors. A few plain
 * fields next to the facts hold state that has to last from one message to the next.
 */
#pragma once

// The vehicle's own telemetry values (attitude, rates, speeds, altitudes, distances and headings
// to home, ground station and next waypoint, flight time, throttle, IMU temperature, RC signal
// strength). Vehicle derives from it, so the facts are found on the vehicle by name. It decodes
// ATTITUDE, ATTITUDE_QUATERNION, NAV_CONTROLLER_OUTPUT, VFR_HUD, ALTITUDE, RANGEFINDER and
// RAW_IMU itself; the vehicle's handlers write the rest.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

// A forward declaration is enough because this header uses Vehicle only by pointer. Including
// Vehicle.h here would make a circle: Vehicle derives from this class, so its header needs the
// full definition below first.
class Vehicle;

// QML knows this type but cannot create it; instances come from C++. The properties are CONSTANT
// because the Fact pointer stays the same for the life of the group. A new value is signalled by
// the Fact itself, so a binding has to follow the Fact and not the property.
class VehicleFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *roll READ roll CONSTANT)
    Q_PROPERTY(Fact *pitch READ pitch CONSTANT)
    Q_PROPERTY(Fact *heading READ heading CONSTANT)
    Q_PROPERTY(Fact *rollRate READ rollRate CONSTANT)
    Q_PROPERTY(Fact *pitchRate READ pitchRate CONSTANT)
    Q_PROPERTY(Fact *yawRate READ yawRate CONSTANT)
    Q_PROPERTY(Fact *groundSpeed READ groundSpeed CONSTANT)
    Q_PROPERTY(Fact *airSpeed READ airSpeed CONSTANT)
    Q_PROPERTY(Fact *airSpeedSetpoint READ airSpeedSetpoint CONSTANT)
    Q_PROPERTY(Fact *climbRate READ climbRate CONSTANT)
    Q_PROPERTY(Fact *altitudeRelative READ altitudeRelative CONSTANT)
    Q_PROPERTY(Fact *altitudeAMSL READ altitudeAMSL CONSTANT)
    Q_PROPERTY(Fact *altitudeAboveTerr READ altitudeAboveTerr CONSTANT)
    Q_PROPERTY(Fact *altitudeTuning READ altitudeTuning CONSTANT)
    Q_PROPERTY(Fact *altitudeTuningSetpoint READ altitudeTuningSetpoint CONSTANT)
    Q_PROPERTY(Fact *xTrackError READ xTrackError CONSTANT)
    Q_PROPERTY(Fact *rangeFinderDist READ rangeFinderDist CONSTANT)
    Q_PROPERTY(Fact *flightDistance READ flightDistance CONSTANT)
    Q_PROPERTY(Fact *distanceToHome READ distanceToHome CONSTANT)
    Q_PROPERTY(Fact *timeToHome READ timeToHome CONSTANT)
    Q_PROPERTY(Fact *missionItemIndex READ missionItemIndex CONSTANT)
    Q_PROPERTY(Fact *headingToNextWP READ headingToNextWP CONSTANT)
    Q_PROPERTY(Fact *distanceToNextWP READ distanceToNextWP CONSTANT)
    Q_PROPERTY(Fact *headingToHome READ headingToHome CONSTANT)
    Q_PROPERTY(Fact *headingFromHome READ headingFromHome CONSTANT)
    Q_PROPERTY(Fact *headingFromGCS READ headingFromGCS CONSTANT)
    Q_PROPERTY(Fact *distanceToGCS READ distanceToGCS CONSTANT)
    Q_PROPERTY(Fact *hobbs READ hobbs CONSTANT)
    Q_PROPERTY(Fact *throttlePct READ throttlePct CONSTANT)
    Q_PROPERTY(Fact *imuTemp READ imuTemp CONSTANT)
    Q_PROPERTY(Fact *rcRSSI READ rcRSSI CONSTANT)

public:
    explicit VehicleFactGroup(QObject *parent = nullptr);
    ~VehicleFactGroup() override;

    // The accessors return the address of a member, so the result is never null and stays valid
    // only as long as this group lives. The group keeps ownership: a caller must not delete the
    // Fact or hold on to it after the vehicle is gone.
    Fact *roll() { return &_rollFact; }
    Fact *pitch() { return &_pitchFact; }
    Fact *heading() { return &_headingFact; }
    Fact *rollRate() { return &_rollRateFact; }
    Fact *pitchRate() { return &_pitchRateFact; }
    Fact *yawRate() { return &_yawRateFact; }
    Fact *groundSpeed() { return &_groundSpeedFact; }
    Fact *airSpeed() { return &_airSpeedFact; }
    Fact *airSpeedSetpoint() { return &_airSpeedSetpointFact; }
    Fact *climbRate() { return &_climbRateFact; }
    Fact *altitudeRelative() { return &_altitudeRelativeFact; }
    Fact *altitudeAMSL() { return &_altitudeAMSLFact; }
    Fact *altitudeAboveTerr() { return &_altitudeAboveTerrFact; }
    Fact *altitudeTuning() { return &_altitudeTuningFact; }
    Fact *altitudeTuningSetpoint() { return &_altitudeTuningSetpointFact; }
    Fact *xTrackError() { return &_xTrackErrorFact; }
    Fact *rangeFinderDist() { return &_rangeFinderDistFact; }
    Fact *flightDistance() { return &_flightDistanceFact; }
    Fact *flightTime() { return &_flightTimeFact; }
    Fact *distanceToHome() { return &_distanceToHomeFact; }
    Fact *timeToHome() { return &_timeToHomeFact; }
    Fact *missionItemIndex() { return &_missionItemIndexFact; }
    Fact *headingToNextWP() { return &_headingToNextWPFact; }
    Fact *distanceToNextWP() { return &_distanceToNextWPFact; }
    Fact *headingToHome() { return &_headingToHomeFact; }
    Fact *headingFromHome() { return &_headingFromHomeFact; }
    Fact *headingFromGCS() { return &_headingFromGCSFact; }
    Fact *distanceToGCS() { return &_distanceToGCSFact; }
    Fact *hobbs() { return &_hobbsFact; }
    Fact *throttlePct() { return &_throttlePctFact; }
    Fact *imuTemp() { return &_imuTempFact; }
    Fact *rcRSSI() { return &_rcRSSIFact; }

    // Overrides the FactGroup entry point, so a call through a base pointer arrives here. A
    // derived class that overrides it again has to call this version as well if the telemetry
    // facts are still to be decoded.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    /// RC signal strength of RC_CHANNELS (0-100, 255 invalid), smoothed.
    void updateRcRSSI(uint8_t rssi);
    bool altitudeMessageAvailable() const { return _altitudeMessageAvailable; }

protected:
    // Takes its angles in radians, whatever message they came from. Keep the conversion to other
    // units behind this call, so that callers with different sources do not each convert.
    void _handleAttitudeWorker(double rollRadians, double pitchRadians, double yawRadians);
    void _handleAttitude(Vehicle *vehicle, const mavlink_message_t &message);
    void _handleAttitudeQuaternion(Vehicle *vehicle, const mavlink_message_t &message);
    void _handleNavControllerOutput(const mavlink_message_t &message);
    void _handleVfrHud(const mavlink_message_t &message);
    void _handleAltitude(const mavlink_message_t &message);
    void _handleRangefinder(const mavlink_message_t &message);
    void _handleRawImu(const mavlink_message_t &message);

    // Held by value: the facts are built and destroyed with the group and need no separate
    // clean-up. A new fact needs a member here, an accessor above and, for use as a QML property,
    // a Q_PROPERTY line.
    Fact _rollFact;
    Fact _pitchFact;
    Fact _headingFact;
    Fact _rollRateFact;
    Fact _pitchRateFact;
    Fact _yawRateFact;
    Fact _groundSpeedFact;
    Fact _airSpeedFact;
    Fact _airSpeedSetpointFact;
    Fact _climbRateFact;
    Fact _altitudeRelativeFact;
    Fact _altitudeAMSLFact;
    Fact _altitudeAboveTerrFact;
    Fact _altitudeTuningFact;
    Fact _altitudeTuningSetpointFact;
    Fact _xTrackErrorFact;
    Fact _rangeFinderDistFact;
    Fact _flightDistanceFact;
    Fact _flightTimeFact;
    Fact _distanceToHomeFact;
    Fact _timeToHomeFact;
    Fact _missionItemIndexFact;
    Fact _headingToNextWPFact;
    Fact _distanceToNextWPFact;
    Fact _headingToHomeFact;
    Fact _headingFromHomeFact;
    Fact _headingFromGCSFact;
    Fact _distanceToGCSFact;
    Fact _hobbsFact;
    Fact _throttlePctFact;
    Fact _imuTempFact;
    Fact _rcRSSIFact;

    float _altitudeTuningOffset;
    // False from the start, so a reader of altitudeMessageAvailable() sees no ALTITUDE support
    // until it is set.
    bool _altitudeMessageAvailable = false;
    // Also starts false: until a quaternion attitude is noted, plain ATTITUDE is not ruled out as
    // the source. It has no public accessor, so only this class and those derived from it can see
    // it.
    bool _receivingAttitudeQuaternion = false;
    // Starts at 255, the value updateRcRSSI names as invalid, so "no reading yet" can be told from
    // a real strength of 0 to 100. It is a double although the input is a whole number, which lets
    // smoothing keep fractions between updates.
    double _rcRSSIstore = 255.0;
};
