#pragma once

// Connects the same few change signals of many objects (the rows of a large list) to one slot
// of a receiver, and lets go of them all at once. The signals are named by signature and looked
// up once per class, not once per object, and each connection is made by method index: a list
// of thousands of items is watched in a few milliseconds. Classes without one of the signals
// simply lack that connection.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>

class ObjectSignalWatch
{
public:
    /// `slotSignature` is a slot (or signal) of `receiver` without parameters, e.g. "refresh()".
    ObjectSignalWatch(QObject *receiver, const char *slotSignature, QList<QByteArray> signalSignatures);
    ~ObjectSignalWatch();

    ObjectSignalWatch(const ObjectSignalWatch &) = delete;
    ObjectSignalWatch &operator=(const ObjectSignalWatch &) = delete;

    void watch(const QObject *object);
    /// Disconnects everything watched so far.
    void clear();
    qsizetype connectionCount() const { return _connections.count(); }

private:
    const QList<int> &_signalIndexes(const QMetaObject *metaObject);

    QObject *_receiver;
    int _slotIndex;
    QList<QByteArray> _signalSignatures;
    QHash<const QMetaObject *, QList<int>> _indexesByClass;
    QList<QMetaObject::Connection> _connections;
};
