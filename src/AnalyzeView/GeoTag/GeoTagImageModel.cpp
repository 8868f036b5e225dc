/*
 * Keeps a list of image rows and tells attached views about each change. Rows are appended by
 * addImage, updated in place through setStatus and setCoordinate, and removed only all together by
 * clear, so a row number stays valid until then. Views read the rows back through data, under the
 * names that roleNames gives to the roles.
 */
#include "GeoTagImageModel.h"

#include <QtCore/QCoreApplication>

GeoTagImageModel::GeoTagImageModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int GeoTagImageModel::rowCount(const QModelIndex &) const
{
    return count();
}

QString GeoTagImageModel::statusText(int status)
{
    switch (status) {
    case Pending: return QCoreApplication::translate("GeoTagImageModel", "Pending");
    case Processing: return QCoreApplication::translate("GeoTagImageModel", "Processing");
    case Tagged: return QCoreApplication::translate("GeoTagImageModel", "Tagged");
    case Skipped: return QCoreApplication::translate("GeoTagImageModel", "Skipped");
    case Failed: return QCoreApplication::translate("GeoTagImageModel", "Failed");
    default: return QString();
    }
}

QVariant GeoTagImageModel::data(const QModelIndex &index, int role) const
{
    // An index from before a clear may point past the end; it gets an empty value here instead of
    // reaching at().
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= count()) {
        return QVariant();
    }
    const Item &item = _items.at(index.row());
    switch (role) {
    case FileNameRole: return item.fileName;
    case FilePathRole: return item.filePath;
    // Passed as a plain int, so QML can compare it with the enum's numbers, for example 2 for
    // Tagged.
    case StatusRole: return int(item.status);
    case StatusStringRole: return statusText(item.status);
    case ErrorMessageRole: return item.errorMessage;
    case CoordinateRole: return QVariant::fromValue(item.coordinate);
    default: return QVariant();
    }
}

QHash<int, QByteArray> GeoTagImageModel::roleNames() const
{
    return {
        {FileNameRole, "fileName"},         {FilePathRole, "filePath"},         {StatusRole, "status"},
        {StatusStringRole, "statusString"}, {ErrorMessageRole, "errorMessage"}, {CoordinateRole, "coordinate"},
    };
}

void GeoTagImageModel::clear()
{
    // Clearing an empty list emits neither a reset nor countChanged.
    if (_items.isEmpty()) {
        return;
    }
    beginResetModel();
    _items.clear();
    endResetModel();
    emit countChanged();
}

void GeoTagImageModel::addImage(const Item &item)
{
    const int row = count();
    // Qt requires the new row to be announced before the list grows; with three images present,
    // the new one is announced as row 3.
    beginInsertRows(QModelIndex(), row, row);
    _items.append(item);
    endInsertRows();
    emit countChanged();
}

void GeoTagImageModel::setStatus(int row, Status status, const QString &message)
{
    if (row < 0 || row >= count()) {
        return;
    }
    Item &item = _items[row];
    // Repeating the same status and message emits nothing. The message is replaced along with the
    // status, so a call without one erases an earlier error text.
    if (item.status == status && item.errorMessage == message) {
        return;
    }
    item.status = status;
    item.errorMessage = message;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {StatusRole, StatusStringRole, ErrorMessageRole});
}

void GeoTagImageModel::setCoordinate(int row, const QGeoCoordinate &coordinate)
{
    if (row < 0 || row >= count()) {
        return;
    }
    Item &item = _items[row];
    if (item.coordinate == coordinate) {
        return;
    }
    item.coordinate = coordinate;
    const QModelIndex changed = index(row);
    // Names only the role that changed, so views need not reread the rest of the row.
    emit dataChanged(changed, changed, {CoordinateRole});
}
