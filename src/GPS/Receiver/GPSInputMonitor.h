#pragma once

#include "GPSEvents.h"

/// Tells what is wrong with a receiver's input when no positions arrive: nothing at all, bytes
/// that decode to nothing, a known receiver without fixes, or corrections only. Fed once per
/// driver poll with the session clock; positions, data and output stay fresh for 3.6 s.
class GPSInputMonitor
{
public:
    static constexpr qint64 kFreshUs = 3'600'000;

    /// The session starts with a grace period: positions count as fresh from startUs.
    explicit GPSInputMonitor(qint64 startUs) : _lastPositionUs(startUs) {}

    /// Records one poll (activity 0 nothing, 1 data without GNSS output, 2 GNSS output; flags of
    /// decoded events). True when the problem changed; problem() then tells the new one.
    bool record(qint64 nowUs, quint8 activity, quint32 flags, bool familyDetected);

    GPSInputProblem problem() const { return _problem; }

private:
    static bool _fresh(qint64 timeUs, qint64 nowUs) { return timeUs > 0 && timeUs <= nowUs && (nowUs - timeUs) < kFreshUs; }

    qint64 _lastPositionUs = 0;
    qint64 _lastDataUs = 0;
    qint64 _lastOutputUs = 0;
    GPSInputProblem _problem = GPSInputProblem::None;
};
