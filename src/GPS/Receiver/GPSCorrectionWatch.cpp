/*
 * Turns the times of settled surveys and correction frames into a problem state that moves only
 * when check() is polled.
 */
#include "GPSCorrectionWatch.h"

void GPSCorrectionWatch::onSurvey(const GPSSurveyReport &report, qint64 nowUs)
{
    const bool settled = report.valid && !report.active;
    // Only the step into settled restarts the clock; repeated settled reports would otherwise hide
    // the silence.
    if (settled && !_settled) {
        _lastCorrectionUs = nowUs;
    }
    _settled = settled;
}

void GPSCorrectionWatch::onCorrections(qint64 nowUs)
{
    _lastCorrectionUs = nowUs;
}

bool GPSCorrectionWatch::check(qint64 nowUs)
{
    const bool silent = _settled && (nowUs - _lastCorrectionUs >= kSilenceUs);
    const GPSInputProblem problem = silent ? GPSInputProblem::NoCorrections : GPSInputProblem::None;
    if (problem == _problem) {
        return false;
    }
    _problem = problem;
    return true;
}
