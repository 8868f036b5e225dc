#pragma once

// Changes that reach QML at most once per frame. Telemetry changes a value tens to thousands of
// times a second; QML needs it once per frame. An object whose value changed notes itself here
// (once, until it is announced) instead of emitting its QML notification at once; once the last
// announcement is a frame old, every noted object announces its change once, with the value it
// holds then: at the end of a batch of received messages (the links call announceIfDue), so that
// the batch that brings a change also shows it, or, when none comes, by a timer that runs only
// while something waits. C++ listeners keep their own signals, emitted with every change as it
// happens.
//
// A second, slower lane serves what is on screen but not looked at closely: the vehicles other
// than the active one (with a hundred vehicles, their icons and panels would otherwise redraw
// the map every frame).
//
// Used by facts whose group batches notifications (their rawValue), and by the vehicle for its
// position.

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <vector>

class DisplayUpdates : public QObject
{
    Q_OBJECT

public:
    /// Changes are announced together at most once a frame (30 Hz: numbers and instruments
    /// read as smooth, and each announcement re-evaluates bindings and redraws the panels that
    /// show them): at the end of the first batch of received messages that ends a frame or more
    /// after the last announcement ...
    static constexpr int frameIntervalMs = 33;
    /// ... or, when no batch comes, by a timer this long after the last announcement (every
    /// wake-up of the GUI thread costs: with messages coming, no timer is needed). A change
    /// after a quiet moment longer than that is announced at once.
    static constexpr int latestMs = 50;
    /// The slow lane announces at most this often.
    static constexpr int slowIntervalMs = 250;
    /// A batch of received messages that ends less than this share of a lane's interval before
    /// it is over announces the lane: busy links hand their messages over once a frame, so the
    /// batch a frame after a change comes a fraction of a millisecond early as often as late
    /// (and the slow lane's interval is no whole number of frames); waiting for the next batch
    /// would show the change a frame later, and the timer would wake the thread once more.
    static constexpr int earlyToleranceDivisor = 8;

    enum class Lane { Frame, Slow };

    /// Work repeated at an interval while it runs (the fact groups' update ticks). It rides on the
    /// same moments as the lanes: the end of a batch of received messages once its interval is
    /// (nearly) over, otherwise the one timer of this object, a little after the interval, so
    /// that a busy program wakes the thread for it no more than for the frames.
    class Ticker
    {
    public:
        virtual ~Ticker() = default;
        virtual void displayTick() = 0;
    };

    using Announce = void (*)(QObject *object);

    /// The one object of the GUI thread, made on its first use there; null before the
    /// application exists (and on other threads until it is made).
    static DisplayUpdates *instance();
    /// The object when it exists, without making it.
    static DisplayUpdates *existing();
    /// The object when the calling thread may note changes of `object` with it (both on the GUI
    /// thread); otherwise null, and the caller announces at once.
    static DisplayUpdates *forObject(const QObject *object);

    /// GUI thread: the object changed; `announce` is called for it with the next frame (or the
    /// slow lane's next turn). The caller notes an object once until it is announced.
    void noteChanged(QObject *object, Announce announce, Lane lane = Lane::Frame);
    /// GUI thread: `prepare` is called for `object` just before the frame lane's next
    /// announcement, and what it changes then is announced with that frame: work whose only use
    /// is a display (a text made from the latest value) is done once a frame, at a moment the
    /// thread is awake anyway, instead of with every change or by a timer of its own. The
    /// caller asks once until it is called.
    void prepareForFrame(QObject *object, Announce prepare);
    /// GUI thread: an object that goes away is forgotten.
    void forget(QObject *object);

    /// GUI thread: `ticker` ticks every `intervalMs` from now on (unchanged when it runs already).
    void startTicker(Ticker *ticker, int intervalMs);
    /// GUI thread: no more ticks for `ticker` (also from inside its own tick).
    void stopTicker(Ticker *ticker);
    bool tickerRunning(const Ticker *ticker) const;

    /// A ticker's turn comes with a timer of its own only this long after its interval is over:
    /// a batch end meanwhile takes it.
    static constexpr int tickerLatenessMs = latestMs - frameIntervalMs;

    /// Announces everything waiting now, in both lanes.
    void announceNow();
    /// Announces each lane whose last announcement is old enough (GUI thread), at the end of a
    /// batch of received messages. `nextBatchWithinMs` (when not negative): the link that brought
    /// the batch holds its reads and brings the next one within that time. Until then (and a
    /// moment more) the timer waits for that batch instead of waking the thread just before it:
    /// what waits is announced at its end.
    void announceIfDue(int nextBatchWithinMs = -1);
    /// How long after the expected batch the timer still waits for it.
    static constexpr int batchLatenessMs = 8;

    /// Whether a lane of `intervalMs` last announced `waitedNs` ago announces what waits at the
    /// end of a batch of received messages (and whether a ticker ticks).
    static bool dueAtBatchEnd(qint64 waitedNs, int intervalMs);
    /// Milliseconds until the timer announces what waits; -1 while nothing waits.
    int msUntilTimer() const { return _timer.isActive() ? _timer.remainingTime() : -1; }

private:
    explicit DisplayUpdates(QObject *parent);

    struct Waiting {
        QObject *object = nullptr;
        Announce announce = nullptr;
    };
    struct Queue {
        std::vector<Waiting> waiting;
        std::vector<Waiting> preparing;  ///< called just before the lane announces (frame lane)
        QElapsedTimer lastAnnounced;  ///< since the lane last announced something (invalid: never)
        /// Whether anything waits for the lane's next turn.
        bool hasWork() const { return !waiting.empty() || !preparing.empty(); }
        /// Whether what waits is announced now (at the end of a batch of received messages, or
        /// by the timer) in a lane of `intervalMs`.
        bool isDue(int intervalMs) const;
        /// Milliseconds until the lane's timer may announce what waits (0: now).
        qint64 msUntilLatest(int latestMs) const;
    };

    struct RunningTicker {
        Ticker *ticker = nullptr;
        int intervalMs = 0;
        QElapsedTimer since;  ///< since the last tick (or the start)
    };

    void _announce(Queue &queue);
    /// Ticks the tickers whose interval is over or nearly (as a lane at a batch end); true when
    /// one ticked.
    bool _tickDue();
    void _dropStoppedTickers();
    void _onTimer();
    /// The timer for the earliest lane that waits.
    void _schedule();

    QTimer _timer;
    QElapsedTimer _clock;            ///< started once: the moments below are read from it
    qint64 _batchExpectedByNs = -1;  ///< a link's next batch comes by then (-1: none expected)
    Queue _frameLane;
    Queue _slowLane;
    std::vector<Waiting> _announcing;  ///< the objects of a lane while they are announced
    std::vector<Waiting> _preparing;   ///< the objects of a lane while they are prepared
    std::vector<RunningTicker> _tickers;  ///< a stopped one keeps its slot (null) until the ticks are over
    int _tickingDepth = 0;
};
