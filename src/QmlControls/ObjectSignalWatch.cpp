/*
 * Connects the change signals of many row objects to one receiver slot, using method indexes
 * cached per class. Rows of a small model are connected at once. A large model is parked in
 * `_pendingModel` until catchUp() connects its rows in one go or catchUpInSteps() spreads them
 * over a StepwiseTask. `_connections` and `_announcers` hold what is connected, and clear()
 * empties both and drops parked or half-done work.
 */
#include "ObjectSignalWatch.h"

#include "SharedChangeAnnouncement.h"
#include "StepwiseTask.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QMetaMethod>

#include <algorithm>
#include <memory>

ObjectSignalWatch::ObjectSignalWatch(QObject *receiver, const char *slotSignature, QList<QByteArray> signalSignatures)
    : _receiver(receiver)
    , _slotIndex(receiver->metaObject()->indexOfMethod(slotSignature))
    , _signalSignatures(std::move(signalSignatures))
{
    Q_ASSERT(_slotIndex >= 0);
}

ObjectSignalWatch::~ObjectSignalWatch()
{
    _cancelCatchUp();
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) QObject::disconnect(connection);
    }
}

const QList<int> &ObjectSignalWatch::_signalIndexes(const QMetaObject *metaObject)
{
    auto it = _indexesByClass.find(metaObject);
    if (it == _indexesByClass.end()) {
        QList<int> indexes;
        for (const QByteArray &signature : std::as_const(_signalSignatures)) {
            const int index = metaObject->indexOfSignal(signature.constData());
            if (index >= 0) {
                indexes.append(index);
            }
        }
        // A class with none of the signals is cached too, with an empty list. The returned
        // reference points into the hash, so use it before another class is looked up.
        it = _indexesByClass.insert(metaObject, indexes);
    }
    return it.value();
}

void ObjectSignalWatch::watch(const QObject *object)
{
    if (!object || (_slotIndex < 0)) {
        return;
    }
    const QMetaObject *type = object->metaObject();
    const auto *shared = dynamic_cast<const SharedChangeAnnouncement *>(object);
    for (const int signal : _signalIndexes(type)) {
        QObject *announcer = shared ? shared->announcerOf(type->method(signal)) : nullptr;
        // If the announcer cannot be followed, the object gets a direct connection below, so the
        // signal is not lost.
        if (announcer && _announcers.follow(announcer, _receiver, _slotIndex)) {
            continue;
        }
        _connections.append(QMetaObject::connect(object, signal, _receiver, _slotIndex));
    }
}

void ObjectSignalWatch::watchRows(const QAbstractItemModel *model, int objectRole, int firstRow, int lastRow)
{
    // An empty model passes the range 0 to -1, for which the loop does not run.
    if (!model || (objectRole < 0) || _pendingModel) {
        return;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        watch(model->data(model->index(row, 0), objectRole).value<QObject *>());
    }
}

void ObjectSignalWatch::watchAllRows(const QAbstractItemModel *model, int objectRole)
{
    _cancelCatchUp();
    if (!model) {
        return;
    }
    if (model->rowCount() <= immediateRows) {
        watchRows(model, objectRole, 0, model->rowCount() - 1);
        return;
    }
    _pendingModel = model;
    _pendingRole = objectRole;
}

void ObjectSignalWatch::catchUp()
{
    const QAbstractItemModel *model = _pendingModel.data();
    // Unpark the model first: watchRows() returns without connecting anything while
    // `_pendingModel` is set.
    _pendingModel = nullptr;
    if (model) {
        watchRows(model, _pendingRole, 0, model->rowCount() - 1);
    }
}

void ObjectSignalWatch::catchUpInSteps()
{
    const QAbstractItemModel *model = _pendingModel.data();
    _pendingModel = nullptr;
    if (!model || (_pendingRole < 0)) {
        return;
    }
    // The objects as the rows hold them now; rows inserted from here on are watched as they come.
    auto objects = std::make_shared<QList<QPointer<QObject>>>();
    objects->reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        objects->append(model->data(model->index(row, 0), _pendingRole).value<QObject *>());
    }
    auto next = std::make_shared<qsizetype>(0);
    _catchUpTask = new StepwiseTask(
        [this, objects, next]() {
            // For 70 objects the steps end at 32, 64 and 70, and the third returns false to
            // finish.
            const qsizetype end = std::min(objects->size(), *next + catchUpBatch);
            for (; *next < end; ++*next) {
                watch(objects->at(*next).data());
            }
            return *next < objects->size();
        },
        [this]() {
            // The task is released before the slot runs, so a slot that calls back into this class
            // finds no task in progress.
            _catchUpTask->deleteLater();
            _catchUpTask = nullptr;
            (void) _receiver->metaObject()->method(_slotIndex).invoke(_receiver, Qt::DirectConnection);
        },
        _receiver);
    _catchUpTask->start();
}

void ObjectSignalWatch::_cancelCatchUp()
{
    if (_catchUpTask) {
        _catchUpTask->cancel();
        delete _catchUpTask.data();
    }
}

void ObjectSignalWatch::clear()
{
    _cancelCatchUp();
    _pendingModel = nullptr;
    _announcers.clear();
    if (_connections.size() > immediateDisconnects) {
        // The exchange leaves `_connections` empty at once, so objects watched from now on are not
        // caught up in the gradual disconnect.
        StepwiseTask::disconnectInSteps(std::exchange(_connections, {}));
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) QObject::disconnect(connection);
    }
    _connections.clear();
}
