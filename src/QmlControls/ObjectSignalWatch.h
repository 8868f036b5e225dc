#pragma once

// Connects the same few change signals of many objects (the rows of a large list) to one slot
// of a receiver, and lets go of them all at once. The signals are named by signature and looked
// up once per class, not once per object, and each connection is made by method index: a list
// of thousands of items is watched in a few milliseconds. Classes without one of the signals
// simply lack that connection. Signals that an object's announcer announces for it
// (SharedChangeAnnouncement) are followed through one connection to that announcer.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "SharedChangeAnnouncement.h"

class QAbstractItemModel;
class StepwiseTask;

class ObjectSignalWatch
{
public:
    /// `slotSignature` is a slot (or signal) of `receiver` without parameters, e.g. "refresh()".
    ObjectSignalWatch(QObject *receiver, const char *slotSignature, QList<QByteArray> signalSignatures);
    /// Disconnects at once (the receiver is going away).
    ~ObjectSignalWatch();

    ObjectSignalWatch(const ObjectSignalWatch &) = delete;
    ObjectSignalWatch &operator=(const ObjectSignalWatch &) = delete;

    void watch(const QObject *object);
    /// Whether `object` is an announcer followed for the objects watched (its signal tells of a
    /// change of some of them, not which).
    bool isAnnouncer(const QObject *object) const { return _announcers.contains(object); }
    /// Watches the objects (role `objectRole`) of rows `firstRow`..`lastRow` of `model`; nothing
    /// while every row of a model waits for catchUp() (those rows are among them).
    void watchRows(const QAbstractItemModel *model, int objectRole, int firstRow, int lastRow);
    /// Watches the objects of every row of `model`: a few at once; many (a large list just
    /// replaced) on the receiver's next catchUp(), so that the pass of the event loop that
    /// replaced the list does not also make thousands of connections. The receiver calls
    /// catchUp() before it next reads the objects: it misses no change, since it reads them
    /// all then.
    void watchAllRows(const QAbstractItemModel *model, int objectRole);
    /// Watches the rows put off by watchAllRows(), as the model holds them now.
    void catchUp();
    /// As catchUp(), a batch at a time on the next turns of the event loop (thousands of
    /// connections at once would hold the thread): the objects the rows hold now are watched,
    /// one deleted meanwhile is skipped, and once all are the receiver's slot is called, so that
    /// it reads again what changed while they were not watched yet.
    void catchUpInSteps();
    /// Objects watched per step of catchUpInSteps().
    static constexpr qsizetype catchUpBatch = 32;
    /// Rows up to this many are watched at once in watchAllRows().
    static constexpr int immediateRows = 256;
    /// Lets go of everything watched so far. A few connections end at once; thousands (a large
    /// list replaced) end in steps on the next turns of the event loop, most of them with their
    /// objects, which are usually deleted in steps as well. Until then a let-go object may still
    /// call the slot, which only asks the receiver for work it would do anyway.
    void clear();
    /// Connections up to this many end at once in clear().
    static constexpr qsizetype immediateDisconnects = 256;
    qsizetype connectionCount() const { return _connections.count(); }

private:
    const QList<int> &_signalIndexes(const QMetaObject *metaObject);

    QObject *_receiver;
    int _slotIndex;
    QList<QByteArray> _signalSignatures;
    QHash<const QMetaObject *, QList<int>> _indexesByClass;
    QList<QMetaObject::Connection> _connections;
    /// The announcers followed, each once, with their connection.
    AnnouncerConnections _announcers;
    /// The model whose rows wait for catchUp(), and the role of their objects.
    QPointer<const QAbstractItemModel> _pendingModel;
    int _pendingRole = -1;
    QPointer<StepwiseTask> _catchUpTask;
    void _cancelCatchUp();
};
