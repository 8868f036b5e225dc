/*
 * Limits warnings by comparing clock readings and counting the failures in between.
 */
#include "TileFailureWarnThrottle.h"

bool TileFailureWarnThrottle::shouldWarn()
{
    const qint64 now = _now();
    ++_failuresSinceWarning;
    // With failures at 0, 3000 and 10000 ms, the first warns, the second is only counted, and the
    // third warns with a count of 2.
    if (_warnedOnce && ((now - _lastWarningMs) < kIntervalMs)) {
        return false;
    }
    _warnedOnce = true;
    _lastWarningMs = now;
    _failuresInLastWarning = _failuresSinceWarning;
    _failuresSinceWarning = 0;
    return true;
}

void TileFailureWarnThrottle::setClock(Clock clock)
{
    _clock = std::move(clock);
    // Times from two clocks can't be compared, so the next failure warns at once.
    _warnedOnce = false;
    _failuresSinceWarning = 0;
}

QString TileFailureWarnThrottle::countSuffix() const
{
    if (_failuresInLastWarning <= 1) {
        return QString();
    }
    return QStringLiteral(" - %1 tiles failed since the last warning").arg(_failuresInLastWarning);
}

qint64 TileFailureWarnThrottle::_now() const
{
    if (_clock) {
        return _clock();
    }
    if (!_monotonic.isValid()) {
        const_cast<QElapsedTimer &>(_monotonic).start();
    }
    return _monotonic.elapsed();
}
