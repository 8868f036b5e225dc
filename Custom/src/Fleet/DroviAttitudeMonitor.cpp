/*
 * Follows one vehicle and tells whether its attitude is recent and whether its roll, pitch and
 * heading facts hold finite numbers. Watched MAVLink messages set the time of the last valid
 * attitude, from which _fresh is worked out; fact changes update _anglesKnown separately. A
 * scheduled check turns _fresh off when no newer attitude has come in time. Switching or losing
 * the vehicle resets both paths.
 */
#include "DroviAttitudeMonitor.h"

#include <cmath>

#include "MAVLinkProtocol.h"
#include "QtRuntimeScheduler.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(DroviAttitudeMonitorLog, "Drovi.Fleet.DroviAttitudeMonitor")

namespace {

/// Below this the quaternion's squared norm is taken as "no attitude" (an all-zero quaternion).
constexpr double minimumQuaternionNormSquared = 1e-6;

} // namespace

DroviAttitudeMonitor::DroviAttitudeMonitor(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _timer(_scheduler, this)
{
}

DroviAttitudeMonitor::~DroviAttitudeMonitor() = default;

void DroviAttitudeMonitor::setVehicle(Vehicle *vehicle)
{
    if (vehicle == _vehicle.data()) {
        return;
    }
    if (_vehicle) {
        // This cuts only the vehicle's own signals. The facts are separate objects and the message
        // watch is no signal connection, so each needs its own call.
        _vehicle->disconnect(this);
        for (Fact *fact : {_vehicle->roll(), _vehicle->pitch(), _vehicle->heading()}) {
            fact->disconnect(this);
        }
        _vehicle->unwatchMessages(this);
    }
    _vehicle = vehicle;
    // -1 stands for no valid attitude; _updateFreshAt accepts only times from zero up.
    _attitudeAtUs = -1;
    _fresh = false;
    _received = false;
    _quaternionSeen = false;
    if (vehicle) {
        (void) vehicle->watchMessages(this, {MAVLINK_MSG_ID_ATTITUDE, MAVLINK_MSG_ID_ATTITUDE_QUATERNION},
                                      [this](const mavlink_message_t &message) { _messageReceived(message); });
        (void) connect(vehicle, &QObject::destroyed, this, &DroviAttitudeMonitor::_vehicleDestroyed);
        for (Fact *fact : {vehicle->roll(), vehicle->pitch(), vehicle->heading()}) {
            (void) connect(fact, &Fact::displayedRawValueChanged, this, &DroviAttitudeMonitor::_updateAnglesKnown);
        }
    }
    _timer.cancel();
    // Worked out here rather than through _updateAnglesKnown, which would emit before
    // vehicleChanged. All fields are set before the first signal, so a slot sees one consistent
    // state.
    const bool anglesKnown = _anglesFinite(vehicle);
    const bool anglesKnownChanges = (anglesKnown != _anglesKnown);
    _anglesKnown = anglesKnown;
    emit vehicleChanged();
    emit changed();
    if (anglesKnownChanges) {
        emit anglesKnownChanged();
    }
}

bool DroviAttitudeMonitor::_anglesFinite(Vehicle *vehicle)
{
    const auto finite = [](const Fact *fact) {
        bool number = false;
        const double value = fact->rawValue().toDouble(&number);
        // The flag catches a value that does not convert, isfinite a NaN or infinity that does.
        return number && std::isfinite(value);
    };
    return vehicle && finite(vehicle->roll()) && finite(vehicle->pitch()) && finite(vehicle->heading());
}

void DroviAttitudeMonitor::_updateAnglesKnown()
{
    const bool known = _anglesFinite(_vehicle.data());
    if (known == _anglesKnown) {
        return;
    }
    _anglesKnown = known;
    emit anglesKnownChanged();
}

void DroviAttitudeMonitor::_messageReceived(const mavlink_message_t &message)
{
    // Freshness is judged by the latest attitude: one a later attitude of the same kind in the
    // same received block replaces is left to that one.
    if (MAVLinkProtocol::deliveringSupersededState()) {
        return;
    }
    const Vehicle *const vehicle = _vehicle.data();
    // An attitude from another component under the same system id must not keep this vehicle
    // fresh.
    if (!vehicle || (message.sysid != vehicle->id()) || (static_cast<int>(message.compid) != vehicle->heartbeatComponentId())) {
        return;
    }
    // A vehicle that sends quaternions is judged by them alone.
    if ((message.msgid == MAVLINK_MSG_ID_ATTITUDE) && _quaternionSeen) {
        return;
    }
    // One clock reading serves the attitude's time and the freshness check (an attitude
    // stream is a vehicle's fastest).
    const qint64 nowUs = _scheduler->nowUs();
    switch (message.msgid) {
    case MAVLINK_MSG_ID_ATTITUDE_QUATERNION: {
        // Set even if this quaternion proves invalid; from here on ATTITUDE messages are ignored
        // until the vehicle changes.
        _quaternionSeen = true;
        // The decoder fills a truncated payload up with zeros.
        mavlink_attitude_quaternion_t attitude;
        mavlink_msg_attitude_quaternion_decode(&message, &attitude);
        const double q1 = attitude.q1;
        const double q2 = attitude.q2;
        const double q3 = attitude.q3;
        const double q4 = attitude.q4;
        const double normSquared = (q1 * q1) + (q2 * q2) + (q3 * q3) + (q4 * q4);
        // Testing the sum covers all four components, since one NaN or infinity carries through to
        // it. A unit quaternion gives about 1 and passes, an all-zero one gives 0 and fails.
        if (std::isfinite(normSquared) && (normSquared > minimumQuaternionNormSquared)) {
            _attitudeValid(nowUs);
        } else {
            _attitudeInvalid();
        }
        break;
    }
    case MAVLINK_MSG_ID_ATTITUDE: {
        mavlink_attitude_t attitude;
        mavlink_msg_attitude_decode(&message, &attitude);
        if (std::isfinite(attitude.roll) && std::isfinite(attitude.pitch) && std::isfinite(attitude.yaw)) {
            _attitudeValid(nowUs);
        } else {
            _attitudeInvalid();
        }
        break;
    }
    default:
        return;
    }
    // Runs after either outcome, so an invalid attitude ends freshness at once instead of at the
    // next check.
    _updateFreshAt(nowUs);
}

void DroviAttitudeMonitor::_attitudeValid(qint64 nowUs)
{
    _attitudeAtUs = nowUs;
    // Announced by _updateFresh: the first valid attitude always turns `fresh` true with it.
    _received = true;
    // A pending check is not moved for each message; when it fires, _updateFresh arms it again for
    // the latest attitude.
    if (!_timer.isValid()) {
        _armCheck(nowUs);
    }
}

void DroviAttitudeMonitor::_armCheck(qint64 nowUs)
{
    // Time left for the latest attitude: 300 ms after it came, kFreshMs minus 300 ms remain. The
    // lower bound of 0 keeps the delay from going negative.
    const qint64 leftUs = qMax<qint64>(0, _attitudeAtUs + (kFreshMs * 1000) - nowUs);
    (void) _timer.schedule(std::chrono::microseconds(leftUs), [this]() { _updateFresh(); });
}

void DroviAttitudeMonitor::_attitudeInvalid()
{
    qCDebug(DroviAttitudeMonitorLog) << "Invalid attitude from vehicle" << (_vehicle ? _vehicle->id() : 0);
    // The pending check needs no cancelling: if no valid attitude follows, it finds -1 and is not
    // armed again.
    _attitudeAtUs = -1;
}

void DroviAttitudeMonitor::_updateFresh()
{
    // One reading serves both calls, so whenever _fresh is true the newly armed delay is above
    // zero.
    const qint64 nowUs = _scheduler->nowUs();
    _updateFreshAt(nowUs);
    if (_fresh) {
        // A later attitude came meanwhile: checked again when that one runs out.
        _armCheck(nowUs);
    }
}

void DroviAttitudeMonitor::_updateFreshAt(qint64 nowUs)
{
    // At exactly kFreshMs the attitude is no longer fresh, which matches the moment the check is
    // armed for.
    const bool fresh = _vehicle && (_attitudeAtUs >= 0) && ((nowUs - _attitudeAtUs) < (kFreshMs * 1000));
    if (fresh == _fresh) {
        return;
    }
    _fresh = fresh;
    emit changed();
}

void DroviAttitudeMonitor::_vehicleDestroyed()
{
    // QObject emits destroyed when the Vehicle part is already gone, so its facts and message
    // watch must not be touched here, unlike in setVehicle.
    _vehicle.clear();
    _timer.cancel();
    _attitudeAtUs = -1;
    _fresh = false;
    _received = false;
    _quaternionSeen = false;
    const bool anglesKnownChanges = _anglesKnown;
    _anglesKnown = false;
    emit vehicleChanged();
    emit changed();
    if (anglesKnownChanges) {
        emit anglesKnownChanged();
    }
}
