#pragma once

#include <QtCore/QMetaMethod>
#include <QtCore/QObject>

/// How the QML object models follow the dirty state of their items: an item takes part when its
/// class declares the signal "dirtyChanged(bool)"; the model connects it, by method, to its own
/// slot "_childDirtyChanged(bool)". A null item is never followed.
namespace ObjectModelDirtyFollowing {

inline bool methods(QObject *item, QObject *model, QMetaMethod &signal, QMetaMethod &slot)
{
    if (!item || !model) {
        return false;
    }
    const int signalIndex = item->metaObject()->indexOfSignal("dirtyChanged(bool)");
    const int slotIndex = model->metaObject()->indexOfSlot("_childDirtyChanged(bool)");
    if ((signalIndex < 0) || (slotIndex < 0)) {
        return false;
    }
    signal = item->metaObject()->method(signalIndex);
    slot = model->metaObject()->method(slotIndex);
    return true;
}

inline void follow(QObject *item, QObject *model)
{
    QMetaMethod signal;
    QMetaMethod slot;
    if (methods(item, model, signal, slot)) {
        (void)QObject::connect(item, signal, model, slot);
    }
}

inline void unfollow(QObject *item, QObject *model)
{
    QMetaMethod signal;
    QMetaMethod slot;
    if (methods(item, model, signal, slot)) {
        (void)QObject::disconnect(item, signal, model, slot);
    }
}

/// The item's "dirty" property, false when it has none.
inline bool itemDirty(const QObject *item)
{
    return item && (item->metaObject()->indexOfProperty("dirty") >= 0) && item->property("dirty").toBool();
}

} // namespace ObjectModelDirtyFollowing
