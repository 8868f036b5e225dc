#pragma once

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

/// How the QML object models follow the dirty state of their items: an item takes part when its
/// class declares the signal "dirtyChanged(bool)"; the model connects it, by method, to its own
/// slot "_childDirtyChanged(bool)". A null item is never followed.
namespace ObjectModelDirtyFollowing {

/// Where a class keeps what the models look at: the index of its signal "dirtyChanged(bool)"
/// and of its property "dirty" (-1 when it has none).
struct ClassIndexes
{
    int dirtySignal = -1;
    int dirtyProperty = -1;
    int methodCount = 0;    ///< to check an entry without the signal
    int propertyCount = 0;  ///< to check an entry without the property
};

inline bool isDirtySignal(const QMetaObject *metaObject, int index)
{
    if ((index < 0) || (index >= metaObject->methodCount())) {
        return false;
    }
    const QMetaMethod method = metaObject->method(index);
    return (method.methodType() == QMetaMethod::Signal) && (method.parameterCount() == 1) && (method.parameterType(0) == QMetaType::Bool)
        && (method.name() == QByteArrayView("dirtyChanged"));
}

inline bool isDirtyProperty(const QMetaObject *metaObject, int index)
{
    return (index >= 0) && (index < metaObject->propertyCount()) && (qstrcmp(metaObject->property(index).name(), "dirty") == 0);
}

/// The indexes of `metaObject`, looked up by name once per class and thread. A mission of
/// thousands of items is followed and let go of item by item; a look-up by name walks every
/// method of the class and its bases, which added up to milliseconds per list replacement.
/// A remembered entry is checked before use (cheaply, by index): a class made at run time (a
/// QML type) may be freed and another one made at the same address.
inline ClassIndexes classIndexes(const QMetaObject *metaObject)
{
    thread_local QHash<const QMetaObject *, ClassIndexes> known;
    const auto found = known.constFind(metaObject);
    if (found != known.cend()) {
        const ClassIndexes &indexes = found.value();
        const bool signalValid = (indexes.dirtySignal < 0) ? (metaObject->methodCount() == indexes.methodCount) : isDirtySignal(metaObject, indexes.dirtySignal);
        const bool propertyValid = (indexes.dirtyProperty < 0) ? (metaObject->propertyCount() == indexes.propertyCount) : isDirtyProperty(metaObject, indexes.dirtyProperty);
        if (signalValid && propertyValid) {
            return indexes;
        }
    }
    ClassIndexes indexes;
    indexes.dirtySignal = metaObject->indexOfSignal("dirtyChanged(bool)");
    indexes.dirtyProperty = metaObject->indexOfProperty("dirty");
    indexes.methodCount = metaObject->methodCount();
    indexes.propertyCount = metaObject->propertyCount();
    known.insert(metaObject, indexes);
    return indexes;
}

/// The method indexes of the item's signal and the model's slot (connecting by index spares the
/// signature parsing of a connect by method).
inline bool methods(const QObject *item, const QObject *model, int &signalIndex, int &slotIndex)
{
    if (!item || !model) {
        return false;
    }
    signalIndex = classIndexes(item->metaObject()).dirtySignal;
    thread_local const QMetaObject *lastModelClass = nullptr;
    thread_local int lastSlot = -1;
    const QMetaObject *const modelClass = model->metaObject();
    if ((modelClass != lastModelClass) || (lastSlot >= modelClass->methodCount())
        || (modelClass->method(lastSlot).name() != QByteArrayView("_childDirtyChanged"))) {
        lastSlot = modelClass->indexOfSlot("_childDirtyChanged(bool)");
        lastModelClass = modelClass;
    }
    slotIndex = lastSlot;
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
    if (!item) {
        return false;
    }
    const QMetaObject *const metaObject = item->metaObject();
    const int property = classIndexes(metaObject).dirtyProperty;
    return (property >= 0) && metaObject->property(property).read(item).toBool();
}

/// Sets the item's "dirty" property to false; nothing when it has none. The property is found
/// by the class's remembered index: a saved plan clears thousands of items at once.
inline void clearItemDirty(QObject *item)
{
    if (!item) {
        return;
    }
    const QMetaObject *const metaObject = item->metaObject();
    if (const int property = classIndexes(metaObject).dirtyProperty; property >= 0) {
        (void)metaObject->property(property).write(item, false);
    }
}

} // namespace ObjectModelDirtyFollowing
