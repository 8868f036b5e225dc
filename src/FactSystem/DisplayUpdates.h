#pragma once

// Changes that reach QML at most once per frame. Telemetry changes a value tens to thousands of
// times a second; QML needs it once per frame. An object whose value changed notes itself here
// (once, until it is announced) instead of emitting its QML notification at once; one timer per
// frame then lets every noted object announce its change once, with the value it holds then.
// The timer runs only while something waits. C++ listeners keep their own signals, emitted with
// every change as it happens.
//
// Used by facts whose group batches notifications (their rawValue), and by the vehicle for its
// position.

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <vector>

class DisplayUpdates : public QObject
{
    Q_OBJECT

public:
    /// How long a change waits at most before QML hears of it: one frame at 60 Hz.
    static constexpr int frameIntervalMs = 16;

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

private:
    explicit DisplayUpdates(QObject *parent);

    struct Waiting {
        QObject *object = nullptr;
        Announce announce = nullptr;
    };

    QTimer _timer;
    std::vector<Waiting> _waiting;
    std::vector<Waiting> _announcing;  ///< the frame's objects while they are announced
};
