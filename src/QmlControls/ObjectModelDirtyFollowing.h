#pragma once

#include <QtCore/QMetaMethod>
#include <QtCore/QObject>

/// How the QML object models follow the dirty state of their items: an item takes part when its
/// class declares the signal "dirtyChanged(bool)"; the model connects it, by method, to its own
/// slot "_childDirtyChanged(bool)". A null item is never followed.
namespace ObjectModelDirtyFollowing {

/// The method indexes of the item's signal and the model's slot (looked up by name, which is
/// cheap; connecting by index spares the signature parsing of a connect by method).
inline bool methods(const QObject *item, const QObject *model, int &signalIndex, int &slotIndex)
{
    if (!item || !model) {
        return false;
    }
    signalIndex = item->metaObject()->indexOfSignal("dirtyChanged(bool)");
    slotIndex = model->metaObject()->indexOfSlot("_childDirtyChanged(bool)");
    return (signalIndex >= 0) && (slotIndex >= 0);
}

inline void follow(QObject *item, QObject *model)
{
    int signalIndex = -1;
    int slotIndex = -1;
    if (methods(item, model, signalIndex, slotIndex)) {
        (void)QMetaObject::connect(item, signalIndex, model, slotIndex);
    }
}

inline void unfollow(QObject *item, QObject *model)
{
    int signalIndex = -1;
    int slotIndex = -1;
    if (methods(item, model, signalIndex, slotIndex)) {
        (void)QMetaObject::disconnect(item, signalIndex, model, slotIndex);
    }
}

/// The item's "dirty" property, false when it has none.
inline bool itemDirty(const QObject *item)
{
    return item && (item->metaObject()->indexOfProperty("dirty") >= 0) && item->property("dirty").toBool();
}

} // namespace ObjectModelDirtyFollowing
