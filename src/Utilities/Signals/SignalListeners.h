#pragma once

// Whether one signal of an object has any receiver, counted by the object's connectNotify and
// disconnectNotify. Qt calls them for every kind of connection: functors, slots, QSignalSpy,
// QML handlers and script connections, and when a receiver is destroyed. A disconnection of
// every signal at once comes with an invalid method: the count is then unknown (taken as some
// receivers) until the object counts again with QObject::receivers, later, from its event loop
// (Qt may call the notifications with its connection locks held, and receivers() takes them):
//
//     void Thing::connectNotify(const QMetaMethod &signal) { _listeners.connected(signal, happenedSignal()); }
//     void Thing::disconnectNotify(const QMetaMethod &signal)
//     {
//         if (_listeners.disconnected(signal, happenedSignal()) == SignalListeners::Recount) {
//             QMetaObject::invokeMethod(this, [this] { _listeners.setCount(receivers(SIGNAL(happened(int)))); },
//                                       Qt::QueuedConnection);
//         }
//     }
//     ...
//     if (_listeners.any()) { emit happened(...); }
//
// For a signal emitted with every received message: an emission with no receiver still reads
// the sender's QML data and connection lists, and with many vehicles those are seldom in the
// cache. A count in the object, next to the fields the message touches anyway, costs nothing.

#include <QtCore/QMetaMethod>

#include <atomic>

class SignalListeners
{
public:
    // The counted signal is passed with every call: objects made by the thousand (facts) keep
    // no more than the count.
    SignalListeners() = default;
    SignalListeners(const SignalListeners &) = delete;
    SignalListeners &operator=(const SignalListeners &) = delete;

    /// Possibly a receiver (a connection made from another thread at this very moment may be
    /// missed by an emission racing with it, as with Qt's own checks).
    bool any() const { return _count.load(std::memory_order_relaxed) != 0; }

    /// From connectNotify.
    void connected(const QMetaMethod &signal, const QMetaMethod &counted)
    {
        if (signal != counted) {
            return;
        }
        // While the count is unknown it stays so (taken as some receivers) until counted again.
        int count = _count.load(std::memory_order_relaxed);
        while ((count != unknown) && !_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) {
        }
    }

    enum Disconnection { Other, Counted, Recount };

    /// From disconnectNotify. Recount: some connections of the object went at once, perhaps of
    /// this signal; the caller counts again later (setCount).
    Disconnection disconnected(const QMetaMethod &signal, const QMetaMethod &counted)
    {
        if (!signal.isValid()) {
            _count.store(unknown, std::memory_order_relaxed);
            return Recount;
        }
        if (signal != counted) {
            return Other;
        }
        int count = _count.load(std::memory_order_relaxed);
        while ((count > 0) && (count != unknown) && !_count.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
        }
        return Counted;
    }

    void setCount(int count) { _count.store(count, std::memory_order_relaxed); }

private:
    static constexpr int unknown = -1;
    std::atomic<int> _count{0};
};
