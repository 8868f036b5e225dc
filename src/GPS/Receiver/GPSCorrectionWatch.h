#pragma once

#include "GPSEvents.h"

/// Watches a receiver running as an RTK base for the corrections it owes: once its base
/// position is settled (a valid survey report that is no longer active) RTCM frames must follow.
/// When none has come for kSilenceUs the input problem is NoCorrections; the next frame clears
/// it. A new survey (an active report) suspends the watch until the position is settled again.
class GPSCorrectionWatch
{
public:
    static constexpr qint64 kSilenceUs = 10'000'000;

    void onSurvey(const GPSSurveyReport &report, qint64 nowUs);
    void onCorrections(qint64 nowUs);
    /// True when the problem changed; problem() then tells the new one.
    bool check(qint64 nowUs);

    GPSInputProblem problem() const { return _problem; }

private:
    bool _settled = false;
    qint64 _lastCorrectionUs = 0; ///< or when the base position was settled
    GPSInputProblem _problem = GPSInputProblem::None;
};
