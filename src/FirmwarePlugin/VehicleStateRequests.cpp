/*
 * Works through a queue with one request running at a time. _startNext() takes the oldest request,
 * ends it at once if it is already met or not offered, and otherwise lets _ask() send it and start
 * the timer. After that a vehicle signal showing the target reached, or the last timeout, ends it
 * through _finish() and the next one starts. _current has meaning only while _running is set.
 */
#include "VehicleStateRequests.h"

#include "FirmwarePlugin.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(VehicleStateRequestsLog, "FirmwarePlugin.VehicleStateRequests")

VehicleStateRequests *VehicleStateRequests::of(Vehicle *vehicle)
{
    if (auto *existing = vehicle->findChild<VehicleStateRequests *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new VehicleStateRequests(vehicle);
}

VehicleStateRequests::VehicleStateRequests(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &VehicleStateRequests::_timedOut);
    (void) connect(vehicle, &Vehicle::flightModeChanged, this, &VehicleStateRequests::_vehicleChanged);
    (void) connect(vehicle, &Vehicle::armedChanged, this, &VehicleStateRequests::_vehicleChanged);
}

void VehicleStateRequests::requestFlightMode(const QString &flightMode, const Callback &done)
{
    _enqueue(Request{false, flightMode, done});
}

void VehicleStateRequests::requestArmed(const Callback &done)
{
    _enqueue(Request{true, QString(), done});
}

void VehicleStateRequests::_enqueue(Request request)
{
    _queue.enqueue(std::move(request));
    // While a request runs, the new one just waits: whoever finishes the running one also calls
    // _startNext().
    if (!_running) {
        _startNext();
    }
}

bool VehicleStateRequests::_reached() const
{
    return _current.arm ? _vehicle->armed() : (_vehicle->flightMode() == _current.flightMode);
}

void VehicleStateRequests::_startNext()
{
    // Requests that end without waiting are followed by the next in this loop. _running is tested
    // again because a callback may have started another request meanwhile.
    while (!_running && !_queue.isEmpty()) {
        _current = _queue.dequeue();
        _running = true;
        _attempt = 0;
        if (_reached()) {
            _finish(Outcome::Done);
            continue;
        }
        if (!_current.arm) {
            uint8_t baseMode = 0;
            uint32_t customMode = 0;
            const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
            if (_current.flightMode.isEmpty() || !plugin || !plugin->setFlightMode(_vehicle, _current.flightMode, &baseMode, &customMode)) {
                qCDebug(VehicleStateRequestsLog) << "Vehicle" << _vehicle->id() << "does not offer the flight mode" << _current.flightMode;
                _finish(Outcome::NotOffered);
                continue;
            }
        }
        _ask();
    }
}

void VehicleStateRequests::_ask()
{
    if (_current.arm) {
        qCDebug(VehicleStateRequestsLog) << "Asking vehicle" << _vehicle->id() << "to arm";
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM, false, 1.0f);
        _timer.start(armWaitMs);
        return;
    }
    qCDebug(VehicleStateRequestsLog) << "Asking vehicle" << _vehicle->id() << "for flight mode" << _current.flightMode << "attempt" << (_attempt + 1);
    _vehicle->setFlightMode(_current.flightMode);
    _timer.start(flightModeWaitMs);
}

void VehicleStateRequests::_vehicleChanged()
{
    if (_running && _timer.isActive() && _reached()) {
        _finish(Outcome::Done);
        _startNext();
    }
}

void VehicleStateRequests::_timedOut()
{
    if (!_running) {
        return;
    }
    // _attempt counts the waits that ran out: after the first and second the mode is asked for
    // again, after the third the request fails, 3.9 s in all.
    if (!_current.arm && (++_attempt < flightModeAttempts)) {
        _ask();
        return;
    }
    qCDebug(VehicleStateRequestsLog) << "Vehicle" << _vehicle->id() << "did not" << (_current.arm ? QStringLiteral("arm") : QStringLiteral("change to ") + _current.flightMode);
    _finish(Outcome::NoAnswer);
    _startNext();
}

void VehicleStateRequests::_finish(Outcome outcome)
{
    _timer.stop();
    // The callback may make a new request, which can start at once and overwrite _current. So the
    // callback is moved out and the state cleared before it is called.
    const Callback done = std::move(_current.done);
    _current = Request();
    _running = false;
    if (done) {
        done(outcome);
    }
    // Checked after the callback, since that may have queued or started more work.
    if (!_running && _queue.isEmpty()) {
        emit idle();
    }
}
