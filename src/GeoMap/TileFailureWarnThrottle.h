#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <functional>

// Decides whether a tile-fetch failure is written as a warning: at most one per interval, the
// others go to the debug level and are counted, so that the next warning tells how many failed
// meanwhile. The clock can be replaced (tests script it).
class TileFailureWarnThrottle
{
public:
    static constexpr qint64 kIntervalMs = 10000;

    using Clock = std::function<qint64()>; ///< monotonic milliseconds

    // True when this failure is to be warned about; restarts the interval in that case.
    bool shouldWarn();
    // The failures the last warning stands for: itself and those suppressed before it.
    quint64 failuresInLastWarning() const { return _failuresInLastWarning; }
    // " - N tiles failed since the last warning" when the last warning stands for more than one.
    QString countSuffix() const;

    void setClock(Clock clock);

private:
    qint64 _now() const;

    Clock _clock;
    QElapsedTimer _monotonic;
    bool _warnedOnce = false; ///< invalid until the first warning
    qint64 _lastWarningMs = 0;
    quint64 _failuresSinceWarning = 0;
    quint64 _failuresInLastWarning = 0;
};
