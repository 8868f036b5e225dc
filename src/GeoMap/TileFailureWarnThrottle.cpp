#include "TileFailureWarnThrottle.h"

bool TileFailureWarnThrottle::shouldWarn()
{
    const qint64 now = _now();
    if (_warnedOnce && ((now - _lastWarningMs) < kIntervalMs)) {
        return false;
    }
    _warnedOnce = true;
    _lastWarningMs = now;
    return true;
}

void TileFailureWarnThrottle::setClock(Clock clock)
{
    _clock = std::move(clock);
    _warnedOnce = false;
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
