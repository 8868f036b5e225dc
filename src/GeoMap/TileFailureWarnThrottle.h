#pragma once

#include <QtCore/QElapsedTimer>

#include <functional>

// Decides whether a tile-fetch failure is written as a warning: at most one per interval, the
// others go to the debug level. The clock can be replaced (tests script it).
class TileFailureWarnThrottle
{
public:
    static constexpr qint64 kIntervalMs = 10000;

    using Clock = std::function<qint64()>; ///< monotonic milliseconds

    // True when this failure is to be warned about; restarts the interval in that case.
    bool shouldWarn();

    void setClock(Clock clock);

private:
    qint64 _now() const;

    Clock _clock;
    QElapsedTimer _monotonic;
    bool _warnedOnce = false; ///< invalid until the first warning
    qint64 _lastWarningMs = 0;
};
