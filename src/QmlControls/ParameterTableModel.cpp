/*
 * Stores facts as flat rows of four cells and serves them to a QML table, either cell by cell or
 * as the Fact behind the row. Inserts announce themselves singly unless a reset is open, in which
 * case one model reset covers them all. Resets nest by depth, so clear() also works inside a
 * caller's own reset. The group and category constructors complete the tree above these tables.
 */
#include "ParameterTableModel.h"

#include "Fact.h"
#include "QmlObjectListModel.h"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(ParameterEditorControllerLog)

ParameterTableModel::ParameterTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ParameterTableModel::rowCount(const QModelIndex &) const
{
    return static_cast<int>(_rows.count());
}

int ParameterTableModel::columnCount(const QModelIndex &) const
{
    return columns;
}

QVariant ParameterTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= _rows.count()) || (index.column() < 0) || (index.column() >= columns)) {
        return QVariant();
    }
    const QVariantList &row = _rows.at(index.row());
    if (role == Qt::DisplayRole) {
        return row.at(index.column());
    }
    // Ignores the column, so a delegate in any cell can reach the row's Fact.
    if (role == factRole) {
        return row.at(2);
    }
    return QVariant();
}

QHash<int, QByteArray> ParameterTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {factRole, "fact"}};
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((orientation != Qt::Horizontal) || (role != Qt::DisplayRole)) {
        return QVariant();
    }
    switch (section) {
    case 0: return tr("Fav");
    case 1: return tr("Name");
    case 2: return tr("Value");
    case 3: return tr("Description");
    default: return QVariant();
    }
}

void ParameterTableModel::insert(int row, Fact *fact)
{
    if ((row < 0) || (row > _rows.count())) {
        qCWarning(ParameterEditorControllerLog) << "Invalid row row:rowCount" << row << _rows.count() << Q_FUNC_INFO;
        // An out-of-range row is moved to the nearest end: with 3 rows, 9 appends at 3 and -1
        // inserts at 0.
        row = std::clamp(row, 0, static_cast<int>(_rows.count()));
    }
    // Keeps the QML engine from garbage collecting a Fact that the table still points to.
    QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
    const QVariantList values{QString(), fact->name(), QVariant::fromValue(fact), fact->shortDescription()};
    // Row signals must not be mixed into an open model reset; the outermost endReset() reports the
    // new count instead.
    if (_resetDepth > 0) {
        _rows.insert(row, values);
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    _rows.insert(row, values);
    endInsertRows();
    emit rowCountChanged(static_cast<int>(_rows.count()));
}

Fact *ParameterTableModel::factAt(int row) const
{
    if ((row < 0) || (row >= _rows.count())) {
        qCWarning(ParameterEditorControllerLog) << "Invalid row row:rowCount" << row << _rows.count() << Q_FUNC_INFO;
        return nullptr;
    }
    return _rows.at(row).at(2).value<Fact *>();
}

void ParameterTableModel::beginReset()
{
    // Only the step from 0 to 1 opens the reset. With clear() called inside, depth goes 1, 2, 1,
    // and views hear nothing until the outer call ends.
    if (_resetDepth++ == 0) {
        beginResetModel();
    }
}

void ParameterTableModel::endReset()
{
    if (_resetDepth <= 0) {
        qCWarning(ParameterEditorControllerLog) << "ParameterTableModel::endReset called without prior beginReset";
        return;
    }
    if (--_resetDepth == 0) {
        endResetModel();
        emit rowCountChanged(static_cast<int>(_rows.count()));
    }
}

void ParameterTableModel::clear()
{
    beginReset();
    _rows.clear();
    endReset();
}

ParameterEditorGroup::ParameterEditorGroup(QObject *parent)
    : QObject(parent)
{
}

ParameterEditorCategory::ParameterEditorCategory(QObject *parent)
    : QObject(parent)
    , groups(new QmlObjectListModel(this))
{
    // The category owns its list as parent, so QML must not collect it.
    QQmlEngine::setObjectOwnership(groups, QQmlEngine::CppOwnership);
}
