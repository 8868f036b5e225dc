/*
 * Grants a log line to the first five warnings, later ones needing ten seconds since the last
 * line.
 */
#include "BusWarningThrottle.h"

BusWarningThrottle::Decision BusWarningThrottle::note(qint64 nowMs)
{
    ++_total;
    Decision decision;
    if ((_total <= static_cast<quint64>(burst)) || ((nowMs - _lastLoggedMs) >= intervalMs)) {
        decision.log = true;
        decision.heldBack = _heldBack;
        _heldBack = 0;
        _lastLoggedMs = nowMs;
    } else {
        ++_heldBack;
    }
    return decision;
}
