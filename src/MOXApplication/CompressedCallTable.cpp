/*
 * Tracks posted but undelivered events by key, so that a new delivery can find the one it may
 * merge with. add() stores, pending() looks up, delivering() removes, and each change made under
 * the lock refreshes _count for isEmpty().
 */
#include "CompressedCallTable.h"

#include <QtCore/QObject>

QEvent *CompressedCallTable::pending(const Key &key) const
{
    if (isEmpty()) {
        return nullptr;
    }
    const QMutexLocker locker(&_mutex);
    const auto it = _calls.find(key);
    if (it == _calls.end()) {
        return nullptr;
    }
    if (it->receiver.isNull()) {
        // The receiver went, and its queued event with it.
        _calls.erase(it);
        const_cast<QAtomicInt &>(_count).storeRelaxed(int(_calls.size()));
        return nullptr;
    }
    return it->event;
}

void CompressedCallTable::add(const Key &key, QEvent *event, QObject *receiver)
{
    const QMutexLocker locker(&_mutex);
    _calls.insert(key, Entry{event, QPointer<QObject>(receiver)});
    // Doubling from the survivors keeps sweeps rare: 200 left sets the next at 400, 100 left at
    // 256.
    if (_calls.size() >= _sweepAt) {
        _sweepDeadReceivers();
        _sweepAt = qMax(256, int(_calls.size()) * 2);
    }
    _count.storeRelaxed(int(_calls.size()));
}

void CompressedCallTable::delivering(const Key &key, const QEvent *event)
{
    if (isEmpty()) {
        return;
    }
    const QMutexLocker locker(&_mutex);
    const auto it = _calls.constFind(key);
    // A newer event may have taken over the key; delivering the older one must leave that entry.
    if ((it == _calls.constEnd()) || (it->event != event)) {
        return;
    }
    _calls.erase(it);
    _count.storeRelaxed(int(_calls.size()));
}

void CompressedCallTable::_sweepDeadReceivers()
{
    for (auto it = _calls.begin(); it != _calls.end();) {
        it = it->receiver.isNull() ? _calls.erase(it) : std::next(it);
    }
}
