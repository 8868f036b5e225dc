// Compression of queued signal deliveries. It needs the platform's private event types: the
// queued method-call event carries the sender, the signal index and the target method, and the
// posted-event list is the receiver thread's queue. Kept in a file of its own so that the
// private headers reach nothing else.

#include "MOXApplication.h"

#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

namespace {

// A delivery to a functor or a slot object has no method index: its target cannot be told
// apart from another functor's, so it is never merged.
constexpr int moxSlotObjectTarget = 0xFFFF;

// The registered class (the sender's own or one of its bases) that declares the signal.
const QMetaObject *moxRegisteredClass(const MOXApplication::CompressedSignalList &list, const QObject *sender, int signalIndex)
{
    for (const QMetaObject *metaObject = sender->metaObject(); metaObject; metaObject = metaObject->superClass()) {
        if (list.contains(metaObject, signalIndex)) {
            return metaObject;
        }
    }
    return nullptr;
}

} // namespace

bool MOXApplication::compressEvent(QEvent *event, QObject *receiver, QPostEventList *postedEvents)
{
    if (event->type() != QEvent::MetaCall) {
        return QApplication::compressEvent(event, receiver, postedEvents);
    }
    auto *newCall = dynamic_cast<QMetaCallEvent *>(event);
    if (!newCall || !newCall->sender() || newCall->id() == moxSlotObjectTarget) {
        return false;
    }
    const QObject *sender = newCall->sender();
    const int signalIndex = newCall->signalId();
    if (!moxRegisteredClass(_compressedSignals, sender, signalIndex)) {
        return false;
    }
    const QMetaMethod signal = QMetaObjectPrivate::signal(sender->metaObject(), signalIndex);
    if (!signal.isValid()) {
        return false;
    }

    const CompressedCallTable::Key key{receiver, sender, signalIndex, newCall->id()};
    auto *pendingCall = static_cast<QMetaCallEvent *>(_compressedCalls.pending(key));
    if (!pendingCall) {
        _compressedCalls.add(key, newCall, receiver);
        return false;
    }
    // The pending delivery keeps its place in the queue and takes the newest arguments
    // (argument 0 is the return value).
    for (int i = 0; i < signal.parameterCount(); ++i) {
        const QMetaType type = signal.parameterMetaType(i);
        void *target = pendingCall->args()[i + 1];
        const void *source = newCall->args()[i + 1];
        if (!type.isValid() || !target || !source) {
            return false;
        }
        type.destruct(target);
        type.construct(target, source);
    }
    delete event;
    return true;
}

bool MOXApplication::notify(QObject *receiver, QEvent *event)
{
    if ((event->type() == QEvent::MetaCall) && !_compressedCalls.isEmpty()) {
        if (const auto *call = dynamic_cast<const QMetaCallEvent *>(event); call && call->sender()) {
            _compressedCalls.delivering({receiver, call->sender(), call->signalId(), call->id()}, event);
        }
    }
    return QApplication::notify(receiver, event);
}
