#pragma once

#include <QtCore/QtGlobal>

/// Reconnect delays: each next() gives the delay before the next attempt and multiplies the
/// delay kept for the following call, up to a cap. A delay requested by the peer (a server's
/// retry-after time) is honoured up to its own ceiling (0 turns requested delays off).
/// All durations in milliseconds. A plain value; no thread affinity.
struct ExponentialBackoff
{
    qint64 initialDelayMs = 1000;
    double multiplier = 2.0;
    qint64 maxDelayMs = 30000;
    qint64 maxRequestedDelayMs = 0;
    qint64 currentDelayMs = 1000;
    qint32 attempts = 0;

    ExponentialBackoff() = default;
    ExponentialBackoff(qint64 initialMs, double factor, qint64 maxMs, qint64 maxRequestedMs = 0);

    /// The delay to wait now; counts the attempt and advances the stored delay.
    qint64 next(qint64 requestedMs = 0);
    /// Back to the initial delay and no attempts (after a successful connection).
    void reset();
};
