#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "ExponentialBackoff.h"
#include "VideoReceiver.h"

/// The connection state of one video receiver and its reconnect pacing: after a failure the
/// next attempt waits 1, 2, 4, 8, 16 and then 30 s (the backoff given at construction), and
/// goes back to the shortest delay once the stream has streamed again. Lives on its receiver's
/// thread and is used only there.
class StreamSupervisor : public QObject
{
    Q_OBJECT

public:
    enum class Phase : quint8 {
        Stopped = 0,
        Connecting = 1,
        Streaming = 2,
        Reconnecting = 3,
        Failed = 4,
    };

    struct FailureAction
    {
        bool stopped = false;   ///< no reconnect follows
        qint64 delayMs = 0;     ///< wait before the reconnect (0 when stopped)
    };

    enum AutoReconnectChange {
        NothingChanged = 0,
        PendingReconnectCancelled = 1,
        FailedBecameStopped = 2,
    };

    static ExponentialBackoff defaultBackoff() { return ExponentialBackoff(1000, 2.0, 30000); }

    explicit StreamSupervisor(QObject *parent = nullptr, const ExponentialBackoff &policy = defaultBackoff());

    /// The receivers call it with Connecting when they start an attempt and with Stopped when
    /// their owner stops them.
    void _setState(Phase phase);
    /// A new connection attempt begins: no pending reconnect, nothing streamed yet, Connecting.
    void beginAttempt();
    /// The owner stopped the stream (inactive, no or unplayable address): Stopped, no reconnect.
    void stop();
    /// The stream delivers: the first call since the last failure counts a start.
    void markStreaming();
    FailureAction reportFailure(const QString &error, bool fatal, bool autoReconnect);
    /// A changed auto-reconnect setting on a repeated start request (see AutoReconnectChange).
    int applyAutoReconnect(bool autoReconnect);
    /// The stream settings changed: no pending reconnect, shortest delay, no starts counted.
    void reset();
    /// A pending reconnect is due now (its source answers again); nothing without one.
    void reconnectNow();

    Phase phase() const { return _phase; }
    VideoReceiver::State state() const { return stateOf(_phase); }
    QString lastError() const { return _lastError; }
    bool reconnectPending() const { return _reconnectTimer.isActive(); }
    int streamStarts() const { return _streamStarts; }
    qint32 attempts() const { return _backoff.attempts; }
    qint64 streamingTimeMs() const { return _streamingSince.isValid() ? _streamingSince.elapsed() : 0; }

    static VideoReceiver::State stateOf(Phase phase);

signals:
    void stateChanged(VideoReceiver::State state);
    void reconnectDue();

private:
    ExponentialBackoff _backoff;
    QTimer _reconnectTimer;
    Phase _phase = Phase::Stopped;
    bool _lastFailureFatal = false;
    bool _streamedSinceFailure = false;
    int _streamStarts = 0;
    QElapsedTimer _streamingSince;
    QString _lastError;
};
