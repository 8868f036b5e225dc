#include "ObjectSignalWatch.h"

#include "StepwiseTask.h"

#include <QtCore/QMetaMethod>

ObjectSignalWatch::ObjectSignalWatch(QObject *receiver, const char *slotSignature, QList<QByteArray> signalSignatures)
    : _receiver(receiver)
    , _slotIndex(receiver->metaObject()->indexOfMethod(slotSignature))
    , _signalSignatures(std::move(signalSignatures))
{
    Q_ASSERT(_slotIndex >= 0);
}

ObjectSignalWatch::~ObjectSignalWatch()
{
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
        it = _indexesByClass.insert(metaObject, indexes);
    }
    return it.value();
}

void ObjectSignalWatch::watch(const QObject *object)
{
    if (!object || (_slotIndex < 0)) {
        return;
    }
    for (const int signal : _signalIndexes(object->metaObject())) {
        _connections.append(QMetaObject::connect(object, signal, _receiver, _slotIndex));
    }
}

void ObjectSignalWatch::clear()
{
    if (_connections.size() > immediateDisconnects) {
        StepwiseTask::disconnectInSteps(std::exchange(_connections, {}));
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) QObject::disconnect(connection);
    }
    _connections.clear();
}
