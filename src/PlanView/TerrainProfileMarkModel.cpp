/*
 * Turns each new list of marks into row removals, insertions and distance changes that attached
 * views can follow. The old and new lists are matched from both ends by item and kind, and
 * whatever lies between the matches is replaced. Row signals go out first and distance changes
 * after them, so the reported rows are positions in the new list.
 */
#include "TerrainProfileMarkModel.h"

namespace {

// Distances are left out on purpose: a row that only moved along the path still counts as the
// same. A deleted item's pointer reads null, so its old row does not match a live item.
bool sameRow(const TerrainProfileMark &a, const TerrainProfileMark &b)
{
    return (a.item == b.item) && (a.complex == b.complex);
}

} // namespace

TerrainProfileMarkModel::TerrainProfileMarkModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TerrainProfileMarkModel::update(const QList<TerrainProfileMark> &marks)
{
    const qsizetype oldCount = _marks.size();
    const qsizetype newCount = marks.size();
    qsizetype head = 0;
    while ((head < oldCount) && (head < newCount) && sameRow(_marks.at(head), marks.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    // The bounds keep the tail off rows the head already took: from A A to A, head is 1 and tail
    // stays 0, so one row goes. From A B C D to A X D, both are 1: rows 1 to 2 go and one row
    // enters at 1.
    while ((tail < oldCount - head) && (tail < newCount - head) && sameRow(_marks.at(oldCount - 1 - tail), marks.at(newCount - 1 - tail))) {
        ++tail;
    }

    // Rows that stay: a distance may have changed.
    qsizetype firstChanged = -1;
    qsizetype lastChanged = -1;
    const auto compare = [&](qsizetype oldRow, qsizetype newRow) {
        const TerrainProfileMark &before = _marks.at(oldRow);
        const TerrainProfileMark &after = marks.at(newRow);
        if ((before.entryDistance != after.entryDistance) || (before.exitDistance != after.exitDistance)) {
            if (firstChanged < 0) {
                firstChanged = newRow;
            }
            lastChanged = newRow;
        }
    };
    for (qsizetype row = 0; row < head; ++row) {
        compare(row, row);
    }
    const qsizetype removeCount = oldCount - head - tail;
    const qsizetype insertCount = newCount - head - tail;
    if (removeCount > 0) {
        beginRemoveRows(QModelIndex(), int(head), int(head + removeCount - 1));
        _marks.remove(head, removeCount);
        endRemoveRows();
    }
    if (insertCount > 0) {
        beginInsertRows(QModelIndex(), int(head), int(head + insertCount - 1));
        _marks.insert(head, insertCount, TerrainProfileMark());
        // The real marks must be in place before endInsertRows(), because TerrainProfileMarks
        // reads the new rows while handling rowsInserted.
        for (qsizetype row = head; row < head + insertCount; ++row) {
            _marks[row] = marks.at(row);
        }
        endInsertRows();
    }
    for (qsizetype i = 0; i < tail; ++i) {
        // With the middle replaced, tail rows already sit at their new positions but still hold
        // their old distances, so both lists share one index here.
        const qsizetype row = newCount - tail + i;
        const TerrainProfileMark &before = _marks.at(row);
        const TerrainProfileMark &after = marks.at(row);
        if ((before.entryDistance != after.entryDistance) || (before.exitDistance != after.exitDistance)) {
            if (firstChanged < 0) {
                firstChanged = row;
            }
            lastChanged = row;
        }
    }
    // Distances of the rows that stayed; one notification over the changed span.
    for (qsizetype row = 0; row < newCount; ++row) {
        if ((row < head) || (row >= newCount - tail)) {
            _marks[row] = marks.at(row);
        }
    }
    if (firstChanged >= 0) {
        emit dataChanged(index(int(firstChanged)), index(int(lastChanged)), {EntryDistanceRole, ExitDistanceRole});
    }
    if (oldCount != newCount) {
        emit countChanged();
    }
}

int TerrainProfileMarkModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_marks.size());
}

QVariant TerrainProfileMarkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() >= _marks.size())) {
        return QVariant();
    }
    const TerrainProfileMark &mark = _marks.at(index.row());
    switch (role) {
    case ItemRole:
        // Gives a null object once the item has been deleted.
        return QVariant::fromValue(mark.item.data());
    case ComplexRole:
        return mark.complex;
    case EntryDistanceRole:
        return mark.entryDistance;
    case ExitDistanceRole:
        return mark.exitDistance;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> TerrainProfileMarkModel::roleNames() const
{
    return {{ItemRole, "item"}, {ComplexRole, "complex"}, {EntryDistanceRole, "entryDistance"}, {ExitDistanceRole, "exitDistance"}};
}
