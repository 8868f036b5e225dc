#pragma once

// The queued deliveries of compressed signals that are still waiting in an event queue, found
// by receiver, sender, signal and receiving method in constant time. Without it every new
// delivery would look through the receiver thread's whole queue for one to merge with, and a
// burst of queued signals (thousands of mission items announcing a change) would cost the
// square of its length.
//
// An entry is added when a delivery is posted and removed when it is delivered. Its receiver is
// watched through a guarded pointer: when the receiver is destroyed its queued events go with it,
// and its entries are then found dead and dropped (on a look-up, or by a sweep as the table grows).
// Nothing here connects to the receiver: entries are added from within QCoreApplication::postEvent,
// where Qt may hold the receiver's connection lock. Any thread may post; the table locks.

#include <QtCore/QAtomicInt>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>

class QEvent;
class QObject;

class CompressedCallTable
{
public:
    struct Key
    {
        const QObject *receiver = nullptr;
        const QObject *sender = nullptr;
        int signalId = -1;
        int methodId = -1;
        friend bool operator==(const Key &a, const Key &b)
        {
            return (a.receiver == b.receiver) && (a.sender == b.sender) && (a.signalId == b.signalId) && (a.methodId == b.methodId);
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.receiver, key.sender, key.signalId, key.methodId);
        }
    };

    /// The waiting delivery for the key, or null.
    QEvent *pending(const Key &key) const;
    /// Notes a delivery just posted for its receiver.
    void add(const Key &key, QEvent *event, QObject *receiver);
    /// A delivery is being made: it is no longer waiting.
    void delivering(const Key &key, const QEvent *event);
    /// True when nothing waits (a cheap look without the lock).
    bool isEmpty() const { return _count.loadRelaxed() == 0; }
    int count() const { return _count.loadRelaxed(); }

private:
    struct Entry
    {
        QEvent *event = nullptr;
        QPointer<QObject> receiver;
    };
    void _sweepDeadReceivers();

    mutable QMutex _mutex;
    mutable QHash<Key, Entry> _calls;
    QAtomicInt _count;
    int _sweepAt = 256;
};
