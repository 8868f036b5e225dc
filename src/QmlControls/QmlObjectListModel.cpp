/*
 * Keeps QObject pointers in _objects, presents them as rows of a flat item model and gathers the
 * items' dirty state in one flag. insert() and removeAt() tie a change of the list to the start or
 * end of dirty following, to the row signals and to _markDirty(). swapObjectList() and clear()
 * exchange the content under one reset, while assign() signals just the rows that differ.
 * Following depends on the row through _followed(), so it is decided with the row an item holds
 * before its removal or takes on insertion.
 */
#include "QmlObjectListModel.h"

#include "ObjectModelDirtyFollowing.h"

#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(QmlObjectListModelLog, "API.QmlObjectListModel")

namespace {

// An object in the list is owned by native code: the script engine never deletes an object
// that has a parent, and one without is marked so. Marking every one would give each of the
// thousands of items of a large mission its script-engine record, made for nothing.
void keepFromScriptCollection(QObject *object)
{
    if (!object->parent()) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    }
}

} // namespace

QmlObjectListModel::QmlObjectListModel(QObject *parent)
    : ObjectListModelBase(parent)
{
}

QmlObjectListModel::~QmlObjectListModel() = default;

QObject *QmlObjectListModel::get(int index)
{
    if ((index < 0) || (index >= count())) {
        qCWarning(QmlObjectListModelLog) << "InternalError: Invalid index - index:count" << index << count();
        return nullptr;
    }
    return _objects.at(index);
}

QObject *QmlObjectListModel::objectAt(int index) const
{
    if ((index < 0) || (index >= count())) {
        return nullptr;
    }
    return _objects.at(index);
}

int QmlObjectListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    return count();
}

QVariant QmlObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= count())) {
        return QVariant();
    }
    // A row may hold a null pointer. It still answers both roles: "object" with a variant that
    // holds a null QObject pointer, "text" with an empty string.
    QObject *const object = _objects.at(index.row());
    if (role == ObjectRole) {
        return QVariant::fromValue(object);
    }
    if (role == TextRole) {
        return object ? QVariant(object->objectName()) : QVariant(QString());
    }
    return QVariant();
}

bool QmlObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= count()) || (role != ObjectRole)) {
        return false;
    }
    // Like the tree model: the replaced item is no longer followed, the new one is.
    QObject *const previous = _objects.at(index.row());
    // A value that does not convert to a QObject pointer arrives here as null, and the row then
    // holds null.
    QObject *const object = value.value<QObject *>();
    // The old item is let go before the new one is followed, so setting the same object again
    // leaves it followed.
    if (previous && _followed(index.row())) {
        ObjectModelDirtyFollowing::unfollow(previous, this);
    }
    _objects.replace(index.row(), object);
    if (object) {
        keepFromScriptCollection(object);
        if (_followed(index.row())) {
            ObjectModelDirtyFollowing::follow(object, this);
        }
    }
    // The empty role list means that all roles may have changed: a new object brings a new text
    // too.
    emit dataChanged(index, index, QList<int>());
    return true;
}

bool QmlObjectListModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    Q_UNUSED(parent);
    if ((position < 0) || (position > count() + 1)) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << count();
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
    Q_UNUSED(parent);
    if ((position < 0) || (position >= count())) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << count();
        return false;
    }
    // The range must lie fully inside the list: with 5 rows, position 3 takes at most 2 rows.
    if ((rows < 0) || (position + rows > count())) {
        qCWarning(QmlObjectListModelLog) << "Invalid rows - position:rows:count" << position << rows << count();
        return false;
    }
    // Nothing to remove is a success, but it has to end here: beginRemoveRows() would otherwise
    // get a last row before the first one.
    if (rows == 0) {
        return true;
    }
    const bool announce = !isResetting();
    if (announce) {
        beginRemoveRows(QModelIndex(), position, position + rows - 1);
    }
    _objects.remove(position, rows);
    if (announce) {
        endRemoveRows();
        emit countChanged(count());
    }
    return true;
}

// Emits only on the step from clean to dirty, so a run of insertions into a clean model yields one
// dirtyChanged(true).
void QmlObjectListModel::_markDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void QmlObjectListModel::insert(int index, QObject *object)
{
    // A null object still makes a list of one element, so it is stored as a row and not dropped as
    // empty input.
    insert(index, QList<QObject *>{object});
}

void QmlObjectListModel::insert(int index, const QList<QObject *> &objects)
{
    if ((index < 0) || (index > count())) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << count();
        return;
    }
    if (objects.isEmpty()) {
        return;
    }
    // Counts the row each item will take, since _followed() asks for the final row. With the first
    // item exempt, two objects inserted at 0 get the rows 0 and 1, and only the second is
    // followed. Null entries take a row as well, so the count moves on for them too.
    int position = index;
    for (QObject *const object : objects) {
        if (object) {
            keepFromScriptCollection(object);
            if (_followed(position)) {
                ObjectModelDirtyFollowing::follow(object, this);
            }
        }
        ++position;
    }
    // Views hear of the rows in the item-model order (about to insert, insert, inserted), so
    // proxy models see a consistent row count; inside an open reset they hear nothing.
    const bool announce = !isResetting();
    if (announce) {
        beginInsertRows(QModelIndex(), index, index + int(objects.size()) - 1);
    }
    for (qsizetype i = 0; i < objects.size(); ++i) {
        _objects.insert(index + i, objects.at(i));
    }
    if (announce) {
        endInsertRows();
        emit countChanged(count());
    }
    _markDirty();
}

QObject *QmlObjectListModel::removeAt(int index)
{
    if ((index < 0) || (index >= count())) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << index << count();
        return nullptr;
    }
    // The pointer is read and unfollowed while the index still names this item; after removeRows()
    // the row belongs to the next one.
    QObject *const object = _objects.at(index);
    if (object && _followed(index)) {
        ObjectModelDirtyFollowing::unfollow(object, this);
    }
    (void)removeRows(index, 1);
    _markDirty();
    return object;
}

QObject *QmlObjectListModel::removeOne(QObject *object)
{
    // Finds the first match only, so an object listed twice keeps its second row. A null argument
    // matches a row that holds null; the result is null then as well, just as when nothing was
    // found.
    const qsizetype index = _objects.indexOf(object);
    if (index < 0) {
        return nullptr;
    }
    return removeAt(int(index));
}

void QmlObjectListModel::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    // The flag falls before the items are cleared, and dirtyChanged follows after them. Setting
    // the flag to true does not touch the items, and a model that is already clean returns above
    // without visiting them.
    _dirty = dirty;
    if (!dirty) {
        // A copy: an item's reaction may change the list.
        const QList<QObject *> objects = _objects;
        for (QObject *const object : objects) {
            ObjectModelDirtyFollowing::clearItemDirty(object);
        }
    }
    // Sends the member and not the argument, so the signal matches the flag as it stands after the
    // items have reacted.
    emit dirtyChanged(_dirty);
}

void QmlObjectListModel::clear()
{
    for (int i = 0; i < _objects.size(); ++i) {
        if (_followed(i)) {
            ObjectModelDirtyFollowing::unfollow(_objects.at(i), this);
        }
    }
    beginResetModel();
    _objects.clear();
    endResetModel();
}

void QmlObjectListModel::clearAndDeleteContents()
{
    // deleteLater() only schedules the deletion, so the pointers stay usable while clear()
    // unfollows the items and resets the views.
    for (QObject *const object : std::as_const(_objects)) {
        if (object) {
            object->deleteLater();
        }
    }
    clear();
}

QList<QObject *> QmlObjectListModel::swapObjectList(const QList<QObject *> &newList)
{
    const QList<QObject *> previous = _objects;
    // The whole old list is unfollowed before any new item is followed. An item in both lists
    // therefore ends up followed; the reverse order would cut it off.
    for (int i = 0; i < previous.size(); ++i) {
        if (previous.at(i) && _followed(i)) {
            ObjectModelDirtyFollowing::unfollow(previous.at(i), this);
        }
    }
    bool anyDirty = false;
    for (int i = 0; i < newList.size(); ++i) {
        QObject *const object = newList.at(i);
        if (object && _followed(i)) {
            ObjectModelDirtyFollowing::follow(object, this);
            anyDirty = anyDirty || ObjectModelDirtyFollowing::itemDirty(object);
        }
    }
    beginResetModel();
    _objects = newList;
    endResetModel();
    // The items may bring their dirty state with them. The flag is raised after the reset, when
    // listeners already find the new list.
    if (anyDirty) {
        _markDirty();
    }
    return previous;
}

// Compares pointers from both ends and exchanges the middle. From A B C D to A X D, head is 1 and
// tail is 1, so B and C are removed (2 rows) and X is inserted (1 row) at row 1. Items that merely
// change places within the middle are removed and inserted again. Equal lists return early and
// leave the dirty flag alone.
void QmlObjectListModel::assign(const QList<QObject *> &newList)
{
    const qsizetype oldCount = _objects.size();
    const qsizetype newCount = newList.size();
    qsizetype head = 0;
    while ((head < oldCount) && (head < newCount) && (_objects.at(head) == newList.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    // The tail may use only what the head has left, or a duplicate would be counted twice. From A
    // A to A, head is 1 and nothing is left of the new list, so tail stays 0 and one row is
    // removed.
    while ((tail < oldCount - head) && (tail < newCount - head) && (_objects.at(oldCount - 1 - tail) == newList.at(newCount - 1 - tail))) {
        ++tail;
    }
    const qsizetype removeCount = oldCount - head - tail;
    const qsizetype insertCount = newCount - head - tail;
    if ((removeCount == 0) && (insertCount == 0)) {
        return;
    }
    const bool announce = !isResetting();
    if (removeCount > 0) {
        for (qsizetype i = head; i < head + removeCount; ++i) {
            if (_objects.at(i) && _followed(int(i))) {
                ObjectModelDirtyFollowing::unfollow(_objects.at(i), this);
            }
        }
        if (announce) {
            beginRemoveRows(QModelIndex(), int(head), int(head + removeCount - 1));
        }
        _objects.remove(head, removeCount);
        if (announce) {
            endRemoveRows();
        }
    }
    if (insertCount > 0) {
        for (qsizetype i = head; i < head + insertCount; ++i) {
            QObject *const object = newList.at(i);
            if (object) {
                keepFromScriptCollection(object);
                if (_followed(int(i))) {
                    ObjectModelDirtyFollowing::follow(object, this);
                }
            }
        }
        if (announce) {
            beginInsertRows(QModelIndex(), int(head), int(head + insertCount - 1));
        }
        // Opens the gap in one step, so the rows behind it move once and not for each new item.
        // The nulls are overwritten before endInsertRows() tells the views to read the rows.
        _objects.insert(head, insertCount, nullptr);
        for (qsizetype i = 0; i < insertCount; ++i) {
            _objects[head + i] = newList.at(head + i);
        }
        if (announce) {
            endInsertRows();
        }
    }
    // Sent once, after both steps, and only if the total differs; replacing two rows by two others
    // does not send it.
    if (announce && (oldCount != newCount)) {
        emit countChanged(count());
    }
    _markDirty();
}
