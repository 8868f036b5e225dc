#include "QmlObjectListModel.h"

#include <QtCore/QMetaMethod>
#include <QtQml/QJSEngine>

MOX_LOGGING_CATEGORY(QmlObjectListModelLog, "API.QmlObjectListModel")

namespace QmlObjectListModelDetail {

QMetaMethod itemDirtySignal(const QObject *object)
{
    const int index = object->metaObject()->indexOfSignal("dirtyChanged(bool)");
    return index < 0 ? QMetaMethod() : object->metaObject()->method(index);
}

} // namespace QmlObjectListModelDetail

QmlObjectListModel::QmlObjectListModel(QObject *parent)
    : ObjectListModelBase(parent)
{
}

QmlObjectListModel::~QmlObjectListModel() = default;

QObject *QmlObjectListModel::get(int index)
{
    if (index < 0 || index >= _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "InternalError: Invalid index - index:count" << index << _objectList.count() << this;
        return nullptr;
    }
    return _objectList[index];
}

QObject *QmlObjectListModel::objectAt(int index) const
{
    return (index >= 0 && index < _objectList.count()) ? _objectList[index] : nullptr;
}

int QmlObjectListModel::count() const
{
    return rowCount();
}

bool QmlObjectListModel::isEmpty() const
{
    return rowCount() == 0;
}

int QmlObjectListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return static_cast<int>(_objectList.count());
}

QVariant QmlObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _objectList.count()) {
        return QVariant();
    }
    QObject *object = _objectList[index.row()];
    if (role == ObjectRole) {
        return QVariant::fromValue(object);
    }
    if (role == TextRole) {
        return object ? QVariant::fromValue(object->objectName()) : QVariant::fromValue(QString());
    }
    return QVariant();
}

bool QmlObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _objectList.count() || role != ObjectRole) {
        return false;
    }
    _objectList.replace(index.row(), value.value<QObject *>());
    emit dataChanged(index, index);
    return true;
}

bool QmlObjectListModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (position < 0 || position > _objectList.count() + 1) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << _objectList.count() << this;
    }
    if (isResetting()) {
        return true;
    }
    beginInsertRows(QModelIndex(), position, position + rows - 1);
    endInsertRows();
    _signalCountChangedIfNotNested();
    return true;
}

bool QmlObjectListModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    const int listCount = static_cast<int>(_objectList.count());
    if (position < 0 || position >= listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << listCount << this;
        return false;
    }
    if (rows < 0 || position + rows > listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid rows - position:rows:count" << position << rows << listCount << this;
        return false;
    }
    if (rows == 0) {
        return true;
    }
    const bool notify = !isResetting();
    if (notify) {
        beginRemoveRows(QModelIndex(), position, position + rows - 1);
    }
    _objectList.remove(position, rows);
    if (notify) {
        endRemoveRows();
        _signalCountChangedIfNotNested();
    }
    return true;
}

void QmlObjectListModel::insert(int index, QObject *object)
{
    if (index < 0 || index > _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << _objectList.count() << this;
        return;
    }
    if (object) {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        if (_followsAt(index)) {
            _follow(object);
        }
    }
    _objectList.insert(index, object);
    insertRows(index, 1);
    _markDirty();
}

void QmlObjectListModel::insert(int index, const QList<QObject *> &objects)
{
    if (index < 0 || index > _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << _objectList.count() << this;
        return;
    }
    if (objects.isEmpty()) {
        return;
    }
    int position = index;
    for (QObject *object : objects) {
        if (object) {
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
            if (_followsAt(position)) {
                _follow(object);
            }
        }
        _objectList.insert(position, object);
        ++position;
    }
    insertRows(index, static_cast<int>(objects.count()));
    _markDirty();
}

QObject *QmlObjectListModel::removeAt(int index)
{
    if (index < 0 || index >= _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << index << _objectList.count() << this;
        return nullptr;
    }
    QObject *object = _objectList[index];
    if (object && _followsAt(index)) {
        _unfollow(object);
    }
    removeRows(index, 1);
    _markDirty();
    return object;
}

QObject *QmlObjectListModel::removeOne(QObject *object)
{
    const qsizetype index = _objectList.indexOf(object);
    if (index < 0) {
        return nullptr;
    }
    return removeAt(static_cast<int>(index));
}

bool QmlObjectListModel::contains(QObject *object) const
{
    return _objectList.contains(object);
}

QList<QObject *> QmlObjectListModel::swapObjectList(const QList<QObject *> &newList)
{
    const QList<QObject *> oldList = _objectList;
    for (int i = 0; i < oldList.count(); ++i) {
        if (oldList[i] && _followsAt(i)) {
            _unfollow(oldList[i]);
        }
    }
    bool anyDirty = false;
    for (int i = 0; i < newList.count(); ++i) {
        QObject *object = newList[i];
        if (!object || !_followsAt(i)) {
            continue;
        }
        _follow(object);
        if (object->property("dirty").toBool()) {
            anyDirty = true;
        }
    }
    beginResetModel();
    _objectList = newList;
    endResetModel();
    if (anyDirty && !_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
    return oldList;
}

void QmlObjectListModel::clear()
{
    beginResetModel();
    _objectList.clear();
    endResetModel();
}

void QmlObjectListModel::clearAndDeleteContents()
{
    for (QObject *object : std::as_const(_objectList)) {
        if (object) {
            object->deleteLater();
        }
    }
    clear();
}

void QmlObjectListModel::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    _dirty = dirty;
    if (!dirty) {
        // Copy: an item's handler may change the list.
        const QList<QObject *> items = _objectList;
        for (QObject *object : items) {
            if (object && object->metaObject()->indexOfProperty("dirty") >= 0) {
                object->setProperty("dirty", false);
            }
        }
    }
    emit dirtyChanged(_dirty);
}

void QmlObjectListModel::_follow(QObject *object)
{
    const QMetaMethod signal = QmlObjectListModelDetail::itemDirtySignal(object);
    if (!signal.isValid()) {
        return;
    }
    const int slotIndex = metaObject()->indexOfSlot("_childDirtyChanged(bool)");
    if (slotIndex >= 0) {
        QObject::connect(object, signal, this, metaObject()->method(slotIndex));
    }
}

void QmlObjectListModel::_unfollow(QObject *object)
{
    const QMetaMethod signal = QmlObjectListModelDetail::itemDirtySignal(object);
    if (!signal.isValid()) {
        return;
    }
    const int slotIndex = metaObject()->indexOfSlot("_childDirtyChanged(bool)");
    if (slotIndex >= 0) {
        QObject::disconnect(object, signal, this, metaObject()->method(slotIndex));
    }
}

void QmlObjectListModel::_markDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}
