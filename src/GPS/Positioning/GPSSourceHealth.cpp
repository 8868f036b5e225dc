/*
 * Tracks one source's latest observation and its state, using both a timer and age checks at the
 * time of reading. updatePosition stores and judges the observation, then arms the expiry that
 * later turns the state Stale. Trust is held apart from state: markInvalid and clear withdraw it,
 * and only an update with a usable receipt time restores it.
 */
#include "GPSSourceHealth.h"

#include "QtRuntimeScheduler.h"

#include <QtCore/QMetaEnum>

MOX_LOGGING_CATEGORY(GPSSourceHealthLog, "GPS.Core.GPSSourceHealth")

namespace {

RuntimeScheduler *schedulerOrOwn(RuntimeScheduler *given, QObject *owner)
{
    return given ? given : new QtRuntimeScheduler(owner);
}

} // namespace

// _scheduler must be initialised before _expiry, which takes it; the member declaration order
// ensures this.
GPSSourceHealth::GPSSourceHealth(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(schedulerOrOwn(scheduler, this))
    , _expiry(_scheduler, this)
{
    qCDebug(GPSSourceHealthLog) << this;
}

GPSSourceHealth::~GPSSourceHealth()
{
    qCDebug(GPSSourceHealthLog) << this;
    // The scheduled callback captures this, so it must not outlive the object.
    _expiry.cancel();
}

bool GPSSourceHealth::_receiveTimeUsable() const
{
    // Rejects an unset time of 0 and a time ahead of the clock, which would give a negative age.
    return (_observation.receivedAtUs > 0) && (_observation.receivedAtUs <= _scheduler->nowUs());
}

qint64 GPSSourceHealth::_ageUs() const
{
    return _scheduler->nowUs() - _observation.receivedAtUs;
}

GPSSourceHealth::State GPSSourceHealth::_computeState() const
{
    if (!_receiveTimeUsable()) {
        return State::Invalid;
    }
    if ((_ageUs() / 1000) >= _maxAgeMs) {
        return State::Stale;
    }
    if (_untrusted) {
        return _state;
    }
    return GPSObservation::isUsable(_observation) ? State::Usable : State::Invalid;
}

void GPSSourceHealth::_scheduleExpiry()
{
    _expiry.cancel();
    // With the 5000 ms limit, an observation already 1200 ms old gets a timer of 3800 ms; one at
    // or past the limit gets none.
    if ((_maxAgeMs <= 0) || !_receiveTimeUsable() || (_ageUs() >= _maxAgeMs * 1000)) {
        return;
    }
    (void) _expiry.schedule(std::chrono::microseconds(_maxAgeMs * 1000 - _ageUs()), [this]() {
        if (_state != State::Stale) {
            _setState(State::Stale);
            emit positionChanged();
        }
    });
}

void GPSSourceHealth::_setState(State state)
{
    if (state != _state) {
        const QMetaEnum keys = QMetaEnum::fromType<State>();
        qCDebug(GPSSourceHealthLog).noquote() << "Position health changed:" << keys.valueToKey(int(_state)) << "->" << keys.valueToKey(int(state));
        _state = state;
    }
}

void GPSSourceHealth::updatePosition(const GPSObservation &observation)
{
    ++_updateCount;
    _expiry.cancel();
    _observation = observation;
    // Must follow the assignment above, because the check reads the stored observation.
    _untrusted = !_receiveTimeUsable();
    _setState(_computeState());
    _scheduleExpiry();
    emit positionChanged();
}

void GPSSourceHealth::clear()
{
    _expiry.cancel();
    _observation = GPSObservation();
    _untrusted = true;
    _setState(State::NoData);
    emit positionChanged();
}

void GPSSourceHealth::markInvalid()
{
    const bool wasUntrusted = _untrusted;
    _untrusted = true;
    // Expiry stays armed after a failure, so an Invalid state still becomes Stale once the
    // observation reaches the age limit.
    _scheduleExpiry();
    if (_state == State::Invalid) {
        // Losing trust changes what freshObservation returns even when the state was already
        // Invalid, so listeners are told once; repeated calls stay silent.
        if (!wasUntrusted) {
            emit positionChanged();
        }
        return;
    }
    const State next = (_receiveTimeUsable() && ((_ageUs() / 1000) >= _maxAgeMs)) ? State::Stale : State::Invalid;
    if (next != _state) {
        _setState(next);
        emit positionChanged();
    }
}

std::optional<GPSObservation> GPSSourceHealth::freshObservation(GPSObservationUse use, std::optional<qint64> maxAgeMs) const
{
    if (_untrusted) {
        return std::nullopt;
    }
    // A caller can only tighten the limit: 2000 gives 2000 ms, 8000 still gives 5000.
    const qint64 limit = maxAgeMs ? std::min(*maxAgeMs, _maxAgeMs) : _maxAgeMs;
    if ((limit <= 0) || !_receiveTimeUsable() || (_ageUs() >= limit * 1000)) {
        return std::nullopt;
    }
    return GPSObservation::forUse(_observation, use);
}
