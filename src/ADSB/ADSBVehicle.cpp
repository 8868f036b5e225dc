/*
 * Merges incoming records into the state of one aircraft and throttles the change signals.
 * update() stores new values at once and marks them in _pendingSignals, using the same bits as the
 * availability flags. _emitPending() turns those bits into signals, called either by update() or
 * by the manager's periodic flush. Getters may therefore return a value before its signal has gone
 * out.
 */
#include "ADSBVehicle.h"

#include "MOXMath.h"

MOX_LOGGING_CATEGORY(ADSBVehicleLog, "ADSB.ADSBVehicle")

ADSBVehicle::ADSBVehicle(const ADSB::VehicleInfo_t &vehicleInfo, QObject *parent)
    : QObject(parent)
    , _icaoAddress(vehicleInfo.icaoAddress)
{
    // No receiver can be connected yet, so these first signals reach nobody, but they start the
    // notify interval: changes in the first second are held back, except for the alert.
    update(vehicleInfo);
}

void ADSBVehicle::update(const ADSB::VehicleInfo_t &vehicleInfo)
{
    using namespace ADSB;

    // A record for another aircraft must neither change the fields nor renew _lastSeen.
    if (vehicleInfo.icaoAddress != _icaoAddress) {
        qCWarning(ADSBVehicleLog) << "ICAO address mismatch expected:" << _icaoAddress << "actual:" << vehicleInfo.icaoAddress;
        return;
    }
    // Restarted even if no value changed, since hearing the aircraft is what keeps it from
    // expiring.
    _lastSeen.start();

    const uint32_t flags = vehicleInfo.availableFlags;
    // Computed before _alert is overwritten below, as the decision to notify at the end depends on
    // it.
    const bool alertChangedNow = (flags & AlertAvailable) && (vehicleInfo.alert != _alert);

    if (flags & LocationAvailable) {
        const double latitude = vehicleInfo.location.latitude();
        const double longitude = vehicleInfo.location.longitude();
        if (isPlausiblePosition(latitude, longitude)
            && (!::fuzzyCompare(latitude, _coordinate.latitude()) || !::fuzzyCompare(longitude, _coordinate.longitude()))) {
            // Latitude and longitude are set one by one so that the altitude held in the same
            // coordinate is kept.
            _coordinate.setLatitude(latitude);
            _coordinate.setLongitude(longitude);
            _pendingSignals |= LocationAvailable;
        }
    }
    if ((flags & AltitudeAvailable) && !::fuzzyCompare(vehicleInfo.location.altitude(), _coordinate.altitude())) {
        _coordinate.setAltitude(vehicleInfo.location.altitude());
        _pendingSignals |= AltitudeAvailable;
    }
    if ((flags & HeadingAvailable) && !::fuzzyCompare(vehicleInfo.heading, _heading)) {
        _heading = vehicleInfo.heading;
        _pendingSignals |= HeadingAvailable;
    }
    if ((flags & VelocityAvailable) && !::fuzzyCompare(vehicleInfo.velocity, _velocity)) {
        _velocity = vehicleInfo.velocity;
        _pendingSignals |= VelocityAvailable;
    }
    if ((flags & CallsignAvailable) && (vehicleInfo.callsign != _callsign)) {
        _callsign = vehicleInfo.callsign;
        _pendingSignals |= CallsignAvailable;
    }
    if ((flags & SquawkAvailable) && (vehicleInfo.squawk != _squawk)) {
        _squawk = vehicleInfo.squawk;
        _pendingSignals |= SquawkAvailable;
    }
    if ((flags & VerticalVelAvailable) && !::fuzzyCompare(vehicleInfo.verticalVel, _verticalVel)) {
        _verticalVel = vehicleInfo.verticalVel;
        _pendingSignals |= VerticalVelAvailable;
    }
    if (alertChangedNow) {
        _alert = vehicleInfo.alert;
        _pendingSignals |= AlertAvailable;
    }

    // A heading change 300 ms after the last notification only sets its bit. If the alert changes
    // at 500 ms, both signals go out then; otherwise the heading waits for a later update or
    // flush.
    if (alertChangedNow || !_lastNotified.isValid() || (_lastNotified.elapsed() > notifyIntervalMs)) {
        _emitPending();
    }
}

void ADSBVehicle::flushPendingNotifications()
{
    if ((_pendingSignals != 0) && (!_lastNotified.isValid() || (_lastNotified.elapsed() >= notifyIntervalMs))) {
        _emitPending();
    }
}

void ADSBVehicle::_emitPending()
{
    using namespace ADSB;

    _lastNotified.start();
    const uint32_t pending = _pendingSignals;
    // Cleared before emitting: a slot that calls update() again sets fresh bits, which would be
    // lost if the mask were reset afterwards.
    _pendingSignals = 0;
    if (pending & LocationAvailable) emit coordinateChanged();
    if (pending & AltitudeAvailable) emit altitudeChanged();
    if (pending & HeadingAvailable) emit headingChanged();
    if (pending & VelocityAvailable) emit velocityChanged();
    if (pending & CallsignAvailable) emit callsignChanged();
    if (pending & SquawkAvailable) emit squawkChanged();
    if (pending & VerticalVelAvailable) emit verticalVelChanged();
    if (pending & AlertAvailable) emit alertChanged();
}
