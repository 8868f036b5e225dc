/*
 * Tracks the phase of a connection and decides after each failure whether and when to try again.
 * An attempt runs through beginAttempt() and markStreaming(); reportFailure() then either ends in
 * Failed or starts the timer, whose timeout asks the owner to reconnect through reconnectDue().
 */
#include "StreamSupervisor.h"

#include <limits>

StreamSupervisor::StreamSupervisor(QObject *parent, const ExponentialBackoff &policy)
    : QObject(parent)
    , _backoff(policy)
{
    // A child, so that it follows the supervisor into its owner's thread.
    _reconnectTimer.setParent(this);
    _reconnectTimer.setSingleShot(true);
    _reconnectTimer.setTimerType(Qt::PreciseTimer);
    (void) connect(&_reconnectTimer, &QTimer::timeout, this, &StreamSupervisor::reconnectDue);
}

VideoReceiver::State StreamSupervisor::stateOf(Phase phase)
{
    // Failed has no counterpart outside and shows as Stopped.
    switch (phase) {
    case Phase::Connecting:
        return VideoReceiver::Connecting;
    case Phase::Streaming:
        return VideoReceiver::Streaming;
    case Phase::Reconnecting:
        return VideoReceiver::Reconnecting;
    case Phase::Stopped:
    case Phase::Failed:
    default:
        return VideoReceiver::Stopped;
    }
}

void StreamSupervisor::_setState(Phase phase)
{
    if (phase == _phase) {
        return;
    }
    const VideoReceiver::State before = stateOf(_phase);
    _phase = phase;
    const VideoReceiver::State after = stateOf(phase);
    // Moving between Failed and Stopped changes the phase but emits nothing, as both look the same
    // to listeners.
    if (before != after) {
        emit stateChanged(after);
    }
}

void StreamSupervisor::beginAttempt()
{
    _reconnectTimer.stop();
    _streamedSinceFailure = false;
    _streamingSince.invalidate();
    _setState(Phase::Connecting);
}

void StreamSupervisor::stop()
{
    _reconnectTimer.stop();
    _streamedSinceFailure = false;
    _streamingSince.invalidate();
    _lastFailureFatal = false;
    _setState(Phase::Stopped);
}

void StreamSupervisor::markStreaming()
{
    // Later calls while the stream runs neither count another start nor restart the streaming
    // clock.
    if (!_streamedSinceFailure) {
        _streamedSinceFailure = true;
        ++_streamStarts;
        _streamingSince.start();
    }
    _setState(Phase::Streaming);
}

StreamSupervisor::FailureAction StreamSupervisor::reportFailure(const QString &error, bool fatal, bool autoReconnect)
{
    _lastError = error;
    // Must be read before the flag is cleared below. Failures without streaming in between keep
    // lengthening the delay.
    if (_streamedSinceFailure) {
        // A stream that worked again starts over at the shortest delay.
        _backoff.reset();
    }
    _streamedSinceFailure = false;
    _streamingSince.invalidate();
    if (fatal || !autoReconnect) {
        _reconnectTimer.stop();
        _lastFailureFatal = fatal;
        _setState(Phase::Failed);
        return FailureAction{true, 0};
    }
    const qint64 delay = _backoff.next(0);
    _reconnectTimer.start(static_cast<int>(qMin<qint64>(delay, std::numeric_limits<int>::max())));
    _setState(Phase::Reconnecting);
    return FailureAction{false, delay};
}

int StreamSupervisor::applyAutoReconnect(bool autoReconnect)
{
    // A fatal failure stays Failed even when auto-reconnect is switched on; another one becomes
    // Stopped.
    if (autoReconnect && (_phase == Phase::Failed) && !_lastFailureFatal) {
        _setState(Phase::Stopped);
        return FailedBecameStopped;
    }
    if (!autoReconnect && _reconnectTimer.isActive()) {
        _reconnectTimer.stop();
        // The pending retry came from a failure that was not fatal, so switching auto-reconnect on
        // again can still lift this Failed phase.
        _lastFailureFatal = false;
        _setState(Phase::Failed);
        return PendingReconnectCancelled;
    }
    return NothingChanged;
}

void StreamSupervisor::reset()
{
    _reconnectTimer.stop();
    _backoff.reset();
    _streamStarts = 0;
    _lastFailureFatal = false;
    // Other phases stay, so a running stream is not reported as stopped.
    if (_phase == Phase::Failed) {
        _setState(Phase::Stopped);
    }
}

void StreamSupervisor::reconnectNow()
{
    if (!_reconnectTimer.isActive()) {
        return;
    }
    // Stopped first, so that the timeout cannot ask for the same reconnect a second time.
    _reconnectTimer.stop();
    emit reconnectDue();
}
