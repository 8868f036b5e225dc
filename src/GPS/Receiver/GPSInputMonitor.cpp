/*
 * Keeps the last time of each kind of input and ranks the possible causes afresh on each poll.
 */
#include "GPSInputMonitor.h"

bool GPSInputMonitor::record(qint64 nowUs, quint8 activity, quint32 flags, bool familyDetected)
{
    if (activity != 0) {
        _lastDataUs = nowUs;
    }
    if (activity == 2) {
        _lastOutputUs = nowUs;
    }
    if (flags & GPSEventBatch::PositionDecoded) {
        _lastPositionUs = nowUs;
    }

    // The order decides: a fresh position beats everything, and NotGNSS remains when bytes arrive
    // with no known family and no fresh output.
    GPSInputProblem problem = GPSInputProblem::NotGNSS;
    if (_fresh(_lastPositionUs, nowUs)) {
        problem = GPSInputProblem::None;
    } else if (!_fresh(_lastDataUs, nowUs)) {
        problem = GPSInputProblem::NoData;
    } else if (familyDetected) {
        problem = GPSInputProblem::NoPositions;
    } else if (_fresh(_lastOutputUs, nowUs)) {
        problem = GPSInputProblem::CorrectionsOnly;
    }

    if (problem == _problem) {
        return false;
    }
    _problem = problem;
    return true;
}
