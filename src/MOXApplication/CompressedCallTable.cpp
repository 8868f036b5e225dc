#include "CompressedCallTable.h"

#include <QtCore/QObject>

QEvent *CompressedCallTable::pending(const Key &key) const
{
    if (isEmpty()) {
        return nullptr;
    }
    const QMutexLocker locker(&_mutex);
    return _calls.value(key, nullptr);
}

void CompressedCallTable::add(const Key &key, QEvent *event, QObject *receiver)
{
    bool watch = false;
    {
        const QMutexLocker locker(&_mutex);
        _calls.insert(key, event);
        _keysByReceiver.insert(key.receiver, key);
        _count.storeRelaxed(int(_calls.size()));
        if (!_watchedReceivers.contains(receiver)) {
            _watchedReceivers.insert(receiver);
            watch = true;
        }
    }
    if (watch) {
        // The receiver's queued events are dropped when it goes; so are its entries here. The
        // connection dies with the receiver.
        (void) QObject::connect(receiver, &QObject::destroyed, receiver, [this, receiver]() { _receiverDestroyed(receiver); },
                                Qt::DirectConnection);
    }
}

void CompressedCallTable::delivering(const Key &key, const QEvent *event)
{
    if (isEmpty()) {
        return;
    }
    const QMutexLocker locker(&_mutex);
    const auto it = _calls.constFind(key);
    if ((it == _calls.constEnd()) || (it.value() != event)) {
        return;
    }
    _calls.erase(it);
    _keysByReceiver.remove(key.receiver, key);
    _count.storeRelaxed(int(_calls.size()));
}

void CompressedCallTable::_receiverDestroyed(const QObject *receiver)
{
    const QMutexLocker locker(&_mutex);
    const QList<Key> keys = _keysByReceiver.values(receiver);
    for (const Key &key : keys) {
        _calls.remove(key);
    }
    _keysByReceiver.remove(receiver);
    _watchedReceivers.remove(receiver);
    _count.storeRelaxed(int(_calls.size()));
}
