#pragma once

// Changes that reach QML at most once per frame. Telemetry changes a value tens to thousands of
// times a second; QML needs it once per frame. An object whose value changed notes itself here
// (once, until it is announced) instead of emitting its QML notification at once; once the
// oldest change is a frame old, every noted object announces its change once, with the value it
// holds then: at the end of a batch of received messages (the links call announceIfDue) or, when
// none comes, by a timer that runs only while something waits. C++ listeners keep their own
// signals, emitted with every change as it happens.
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
    /// Changes are announced together once the first of them is a frame old (60 Hz) ...
    static constexpr int frameIntervalMs = 16;
    /// ... at the end of the next batch of received messages, or by a timer this much later
    /// (every wake-up of the GUI thread costs: with messages coming, no timer is needed).
    static constexpr int latestMs = 25;

    using Announce = void (*)(QObject *object);

    /// The one object of the GUI thread, made on its first use there; null before the
    /// application exists (and on other threads until it is made).
    static DisplayUpdates *instance();
    /// The object when it exists, without making it.
    static DisplayUpdates *existing();
    /// The object when the calling thread may note changes of `object` with it (both on the GUI
    /// thread); otherwise null, and the caller announces at once.
    static DisplayUpdates *forObject(const QObject *object);

    /// GUI thread: the object changed; `announce` is called for it with the next frame. The
    /// caller notes an object once until it is announced.
    void noteChanged(QObject *object, Announce announce);
    /// GUI thread: an object that goes away is forgotten.
    void forget(QObject *object);

    /// Announces everything waiting now.
    void announceNow();
    /// Announces everything waiting when the first change is a frame old (GUI thread).
    void announceIfDue();

private:
    explicit DisplayUpdates(QObject *parent);

    struct Waiting {
        QObject *object = nullptr;
        Announce announce = nullptr;
    };

    QTimer _timer;
    QElapsedTimer _firstNoted;  ///< since the oldest change waiting
    std::vector<Waiting> _waiting;
    std::vector<Waiting> _announcing;  ///< the frame's objects while they are announced
};
