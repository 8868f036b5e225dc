#include "DisplayUpdates.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <algorithm>

namespace DisplayUpdatesDetail {

QPointer<DisplayUpdates> updates;

} // namespace DisplayUpdatesDetail

DisplayUpdates *DisplayUpdates::existing()
{
    return DisplayUpdatesDetail::updates;
}

DisplayUpdates *DisplayUpdates::instance()
{
    QPointer<DisplayUpdates> &updates = DisplayUpdatesDetail::updates;
    if (!updates) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || (QThread::currentThread() != application->thread())) {
            return nullptr;
        }
        updates = new DisplayUpdates(application);
    }
    return updates;
}

DisplayUpdates *DisplayUpdates::forObject(const QObject *object)
{
    QThread *current = QThread::currentThread();
    if (object->thread() != current) {
        return nullptr;
    }
    DisplayUpdates *updates = instance();
    return (updates && updates->thread() == current) ? updates : nullptr;
}

DisplayUpdates::DisplayUpdates(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &DisplayUpdates::_onTimer);
    _clock.start();
}

bool DisplayUpdates::Queue::isDue(int intervalMs) const
{
    return hasWork() && (!lastAnnounced.isValid() || DisplayUpdates::dueAtBatchEnd(lastAnnounced.nsecsElapsed(), intervalMs));
}

qint64 DisplayUpdates::Queue::msUntilLatest(int latestMs) const
{
    return lastAnnounced.isValid() ? qMax<qint64>(0, latestMs - lastAnnounced.elapsed()) : 0;
}

void DisplayUpdates::noteChanged(QObject *object, Announce announce, Lane lane)
{
    Queue &queue = (lane == Lane::Frame) ? _frameLane : _slowLane;
    const bool first = !queue.hasWork();
    queue.waiting.push_back(Waiting{object, announce});
    if (first) {
        _schedule();
    }
}

void DisplayUpdates::prepareForFrame(QObject *object, Announce prepare)
{
    const bool first = !_frameLane.hasWork();
    _frameLane.preparing.push_back(Waiting{object, prepare});
    if (first) {
        _schedule();
    }
}

void DisplayUpdates::_schedule()
{
    qint64 due = -1;
    if (_frameLane.hasWork()) {
        due = _frameLane.msUntilLatest(latestMs);
    }
    if (_slowLane.hasWork()) {
        const qint64 slowDue = _slowLane.msUntilLatest(slowIntervalMs);
        due = (due < 0) ? slowDue : qMin(due, slowDue);
    }
    for (const RunningTicker &running : _tickers) {
        if (running.ticker) {
            const qint64 tickerDue = qMax<qint64>(0, running.intervalMs + tickerLatenessMs - running.since.elapsed());
            due = (due < 0) ? tickerDue : qMin(due, tickerDue);
        }
    }
    // While a link holds its reads, its next batch comes soon and announces what is due then:
    // the timer waits for it rather than wake the thread a moment before (a stream read every
    // 66 ms had the frame lane's and the slow lane's timers fire between its batches).
    if ((due >= 0) && (_batchExpectedByNs >= 0)) {
        const qint64 untilBatchMs = (_batchExpectedByNs - _clock.nsecsElapsed()) / 1000000;
        if (untilBatchMs <= 0) {
            _batchExpectedByNs = -1;
        } else {
            due = qMax(due, untilBatchMs);
        }
    }
    // The timer follows the earliest lane that waits, later as well as sooner: once the frame
    // lane has been announced, a timer left for it would wake the thread for nothing while the
    // slow lane still waits.
    if (due < 0) {
        _timer.stop();
    } else if (!_timer.isActive() || (qAbs(_timer.remainingTime() - due) > 1)) {
        _timer.start(int(due));
    }
}

bool DisplayUpdates::dueAtBatchEnd(qint64 waitedNs, int intervalMs)
{
    constexpr qint64 nsPerMs = 1000000;
    const qint64 intervalNs = qint64(intervalMs) * nsPerMs;
    return waitedNs >= intervalNs - intervalNs / earlyToleranceDivisor;
}

void DisplayUpdates::announceIfDue(int nextBatchWithinMs)
{
    bool expectationChanged = false;
    if (nextBatchWithinMs >= 0) {
        // Several links may hold their reads: the latest moment any of them promised holds.
        const qint64 by = _clock.nsecsElapsed() + qint64(nextBatchWithinMs + batchLatenessMs) * 1000000;
        expectationChanged = (by > _batchExpectedByNs);
        _batchExpectedByNs = qMax(_batchExpectedByNs, by);
    }
    // The tickers first: what their ticks change (a fact group's values) is shown with the frame
    // of this batch, not a batch later.
    const bool ticked = _tickDue();
    const bool frameDue = _frameLane.isDue(frameIntervalMs);
    const bool slowDue = _slowLane.isDue(slowIntervalMs);
    if (frameDue) {
        _announce(_frameLane);
    }
    if (slowDue) {
        _announce(_slowLane);
    }
    if (frameDue || slowDue || ticked || (expectationChanged && _timer.isActive())) {
        _schedule();
    }
}

void DisplayUpdates::startTicker(Ticker *ticker, int intervalMs)
{
    if (tickerRunning(ticker)) {
        return;
    }
    RunningTicker running;
    running.ticker = ticker;
    running.intervalMs = intervalMs;
    running.since.start();
    _tickers.push_back(running);
    _schedule();
}

void DisplayUpdates::stopTicker(Ticker *ticker)
{
    for (RunningTicker &running : _tickers) {
        if (running.ticker == ticker) {
            running.ticker = nullptr;
        }
    }
    if (_tickingDepth == 0) {
        _dropStoppedTickers();
    }
    // The timer is left as it is: should it have been set for this ticker, it finds nothing due
    // and follows what still waits. (Tickers stop also while the application is taken down,
    // when no timer may be asked any more.)
}

bool DisplayUpdates::tickerRunning(const Ticker *ticker) const
{
    return std::any_of(_tickers.cbegin(), _tickers.cend(), [ticker](const RunningTicker &running) { return running.ticker == ticker; });
}

void DisplayUpdates::_dropStoppedTickers()
{
    _tickers.erase(std::remove_if(_tickers.begin(), _tickers.end(), [](const RunningTicker &running) { return !running.ticker; }),
                   _tickers.end());
}

bool DisplayUpdates::_tickDue()
{
    if (_tickers.empty()) {
        return false;
    }
    bool ticked = false;
    // Tickers started during the ticks wait for their interval; stopped ones only empty their slot.
    ++_tickingDepth;
    const size_t count = _tickers.size();
    for (size_t i = 0; i < count; ++i) {
        RunningTicker &running = _tickers[i];
        if (!running.ticker) {
            continue;
        }
        if (dueAtBatchEnd(running.since.nsecsElapsed(), running.intervalMs)) {
            ticked = true;
            running.since.start();
            Ticker *const ticker = running.ticker;
            ticker->displayTick();
        }
    }
    if (--_tickingDepth == 0) {
        _dropStoppedTickers();
    }
    return ticked;
}

void DisplayUpdates::_onTimer()
{
    // The thread is awake: tickers nearly due tick now rather than wake it again shortly, and
    // what they change joins what the lanes announce now. (A coarse timer may come a little
    // early.)
    (void) _tickDue();
    if (_frameLane.isDue(frameIntervalMs)) {
        _announce(_frameLane);
    }
    if (_slowLane.isDue(slowIntervalMs)) {
        _announce(_slowLane);
    }
    _schedule();
}

void DisplayUpdates::announceNow()
{
    _announce(_frameLane);
    _announce(_slowLane);
    _schedule();
}

void DisplayUpdates::forget(QObject *object)
{
    const auto matches = [object](const Waiting &waiting) { return waiting.object == object; };
    for (Queue *queue : {&_frameLane, &_slowLane}) {
        queue->waiting.erase(std::remove_if(queue->waiting.begin(), queue->waiting.end(), matches), queue->waiting.end());
        queue->preparing.erase(std::remove_if(queue->preparing.begin(), queue->preparing.end(), matches), queue->preparing.end());
    }
    for (std::vector<Waiting> *running : {&_announcing, &_preparing}) {
        for (Waiting &waiting : *running) {
            if (waiting.object == object) {
                waiting.object = nullptr;
            }
        }
    }
}

void DisplayUpdates::_announce(Queue &queue)
{
    if (!queue.hasWork() || !_announcing.empty() || !_preparing.empty()) {
        // Nothing waits, or a receiver asked from inside an announcement: the rest comes next time.
        return;
    }
    if (!queue.preparing.empty()) {
        // What the preparations change joins this announcement. One asked again meanwhile waits
        // for the next.
        _preparing.swap(queue.preparing);
        for (size_t i = 0; i < _preparing.size(); ++i) {
            const Waiting waiting = _preparing[i];
            if (waiting.object) {
                waiting.announce(waiting.object);
            }
        }
        _preparing.clear();
        if (queue.waiting.empty()) {
            queue.lastAnnounced.start();
            return;
        }
    }
    // A receiver may change values again meanwhile (they wait for the lane's next turn) or delete
    // objects (forget() clears them from the list being announced).
    queue.lastAnnounced.start();
    _announcing.swap(queue.waiting);
    for (size_t i = 0; i < _announcing.size(); ++i) {
        const Waiting waiting = _announcing[i];
        if (waiting.object) {
            waiting.announce(waiting.object);
        }
    }
    _announcing.clear();  // its memory is kept for the next turn
}
