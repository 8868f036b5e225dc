/*
 * Gives flat lists the tree-shaped interface that QAbstractItemModel demands. Rows exist under the
 * invalid root index alone, so an index made here has no parent and no children, and bounds come
 * from the subclass's rowCount().
 */
#include "ObjectListModelBase.h"

MOX_LOGGING_CATEGORY(ObjectListModelBaseLog, "API.ObjectListModelBase")

ObjectListModelBase::ObjectListModelBase(QObject *parent)
    : ObjectItemModelBase(parent)
{
}

QModelIndex ObjectListModelBase::index(int row, int column, const QModelIndex &parent) const
{
    // With 3 rows, rows 0 to 2 in column 0 get an index.
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount(QModelIndex())) {
        return QModelIndex();
    }
    return createIndex(row, column);
}

QModelIndex ObjectListModelBase::parent(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int ObjectListModelBase::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

bool ObjectListModelBase::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return false;
    }
    return rowCount(QModelIndex()) > 0;
}
