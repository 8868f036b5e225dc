/*
 * Gives the object models one shared reset count, dirty flag and count signal. beginResetModel()
 * and endResetModel() raise and lower `_resetModelNestingCount`, and the base class is told of the
 * step from 0 to 1 and of the step back to 0. A model that changes rows outside a reset can
 * announce its new size through _signalCountChangedIfNotNested(), which stays silent inside one
 * because the closing endResetModel() announces it.
 */
#include "ObjectItemModelBase.h"

#include <QtQml/QJSEngine>

MOX_LOGGING_CATEGORY(ObjectItemModelBaseLog, "API.ObjectItemModelBase")

ObjectItemModelBase::ObjectItemModelBase(QObject *parent)
    : QAbstractItemModel(parent)
{
    // QML must never delete a model that native code owns.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ObjectItemModelBase::~ObjectItemModelBase()
{
    if (_resetModelNestingCount != 0) {
        qCWarning(ObjectItemModelBaseLog)
            << "Destroyed with unbalanced nesting of begin/endResetModel calls - _resetModelNestingCount:"
            << _resetModelNestingCount << this;
    }
}

QHash<int, QByteArray> ObjectItemModelBase::roleNames() const
{
    return {{ObjectRole, QByteArrayLiteral("object")}, {TextRole, QByteArrayLiteral("text")}};
}

void ObjectItemModelBase::beginResetModel()
{
    if (_resetModelNestingCount == 0) {
        qCDebug(ObjectItemModelBaseLog) << "First beginResetModel - calling QAbstractItemModel::beginResetModel" << this;
        QAbstractItemModel::beginResetModel();
    }
    ++_resetModelNestingCount;
    qCDebug(ObjectItemModelBaseLog) << "Reset model nesting count" << _resetModelNestingCount << this;
}

void ObjectItemModelBase::endResetModel()
{
    if (_resetModelNestingCount == 0) {
        qCWarning(ObjectItemModelBaseLog) << "endResetModel called without prior beginResetModel";
        return;
    }
    --_resetModelNestingCount;
    qCDebug(ObjectItemModelBaseLog) << "Reset model nesting count" << _resetModelNestingCount << this;
    // With two nested pairs the depth runs 1, 2, 1, 0, and views are told at the last step.
    if (_resetModelNestingCount == 0) {
        qCDebug(ObjectItemModelBaseLog) << "Last endResetModel - calling QAbstractItemModel::endResetModel" << this;
        QAbstractItemModel::endResetModel();
        emit countChanged(count());
    }
}

void ObjectItemModelBase::_childDirtyChanged(bool dirty)
{
    // Dirt from a child only accumulates: a child reporting false leaves a dirty model dirty.
    _dirty = _dirty || dirty;
    emit dirtyChanged(_dirty);
}

void ObjectItemModelBase::_signalCountChangedIfNotNested()
{
    if (_resetModelNestingCount == 0) {
        emit countChanged(count());
    }
}
