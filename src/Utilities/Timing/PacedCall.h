#pragma once

// Runs a recalculation once for any number of requests, no more often than its own cost
// allows. The first request runs it on the next turn of the event loop; requests made while a
// run is waiting join it. After a run that took D milliseconds, the next one waits until
// `pauseFactor` times D has passed since that run ended (at most `maxPauseMs`): a recalculation
// that costs 1 ms on a small plan runs at once, one that costs 20 ms on a plan of thousands of
// items at most every 60 ms, so that changes arriving one after another (terrain answers, a
// transfer) keep it to a share of the GUI thread instead of repeating it for each of them.
// A request made while the call runs (the call changed what it depends on) is paced from the
// end of that run. A run due right after other long work of the GUI thread waits for a later
// pass of the event loop (EventLoopShare.h).

#include "EventLoopShare.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class PacedCall : public QObject
{
    Q_OBJECT

public:
    static constexpr double defaultPauseFactor = 3.0;
    static constexpr int defaultMaxPauseMs = 250;

    PacedCall(std::function<void()> call, QObject *parent, double pauseFactor = defaultPauseFactor, int maxPauseMs = defaultMaxPauseMs);

    /// Asks for a run; does nothing when one is already waiting. Cheap enough to be connected
    /// directly to the change signals of thousands of objects.
    void request();
    /// Runs now (a waiting run is dropped).
    void runNow();
    bool isPending() const { return _timer.isActive(); }
    /// Counts work that the last run left for later passes of the event loop (a walk over a large
    /// plan in parts) into its cost; the next run is paced from now.
    void addToLastRun(double ms);
    /// How long the last run took, in milliseconds.
    double lastRunMs() const { return _lastRunMs; }

private:
    void _onTimeout();

    std::function<void()> _call;
    double _pauseFactor;
    int _maxPauseMs;
    QTimer _timer;
    QElapsedTimer _sinceLastRun;
    double _lastRunMs = 0.0;
    bool _running = false;
    bool _requestedWhileRunning = false;
    EventLoopShare::GiveWay _giveWay;
};
