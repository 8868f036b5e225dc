/*
 * Holds the parsed mountpoints as a flat list model and offers them sorted by distance through a
 * proxy. setSourceTable() replaces all rows under a model reset; updateDistances() keeps the rows
 * and rewrites only their distances, and its dataChanged makes the proxy put them in order again.
 * Both measure with updateDistance(), whose -1 for an unknown distance is what lessThan() looks
 * for.
 */
#include "NTRIPSourceTableModel.h"

#include <QtPositioning/QGeoCoordinate>

NTRIPSourceTableModel::NTRIPSourceTableModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NTRIPSourceTableModel::setSourceTable(const QString &text, const QGeoCoordinate &from)
{
    QList<NTRIPMountpoint> parsed;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
        // trimmed() also takes off the carriage return of a CRLF line; lines that are no STR
        // record give nothing and are passed over.
        std::optional<NTRIPMountpoint> record = parseSourceTableLine(line.trimmed());
        if (record) {
            updateDistance(*record, from);
            parsed.append(std::move(*record));
        }
    }
    beginResetModel();
    _mountpoints = std::move(parsed);
    endResetModel();
    emit countChanged();
}

void NTRIPSourceTableModel::updateDistances(const QGeoCoordinate &from)
{
    // One signal covers the span from the first to the last changed row: changes in rows 2 and 5
    // are reported as 2 to 5.
    int firstChanged = -1;
    int lastChanged = -1;
    for (int row = 0; row < _mountpoints.size(); ++row) {
        NTRIPMountpoint &record = _mountpoints[row];
        const double before = record.distanceKm;
        updateDistance(record, from);
        if (record.distanceKm != before) {
            if (firstChanged < 0) {
                firstChanged = row;
            }
            lastChanged = row;
        }
    }
    if (firstChanged >= 0) {
        // The details text contains the distance, so that role changes along with it.
        emit dataChanged(index(firstChanged), index(lastChanged), {DistanceKmRole, DetailsRole});
    }
}

void NTRIPSourceTableModel::clear()
{
    beginResetModel();
    _mountpoints.clear();
    endResetModel();
    emit countChanged();
}

int NTRIPSourceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NTRIPSourceTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const NTRIPMountpoint &record = _mountpoints.at(index.row());
    switch (role) {
    case MountpointRole:
        return record.mountpoint;
    case FormatRole:
        return record.format;
    case NavSystemRole:
        return record.navSystem;
    case CountryRole:
        return record.country;
    case BitrateRole:
        return record.bitrate;
    case DistanceKmRole:
        return record.distanceKm;
    case DetailsRole:
        return record.details();
    default:
        return {};
    }
}

QHash<int, QByteArray> NTRIPSourceTableModel::roleNames() const
{
    return {
        {MountpointRole, "mountpoint"},
        {FormatRole, "format"},
        {NavSystemRole, "navSystem"},
        {CountryRole, "country"},
        {BitrateRole, "bitrate"},
        {DistanceKmRole, "distanceKm"},
        {DetailsRole, "details"},
    };
}

NTRIPSourceTableSortModel::NTRIPSourceTableSortModel(NTRIPSourceTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    setSortRole(NTRIPSourceTableModel::DistanceKmRole);
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
    connect(source, &NTRIPSourceTableModel::countChanged, this, &NTRIPSourceTableSortModel::countChanged);
}

bool NTRIPSourceTableSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const double a = left.data(sortRole()).toDouble();
    const double b = right.data(sortRole()).toDouble();
    const bool aMissing = a < 0.0;
    const bool bMissing = b < 0.0;
    // With exactly one distance missing, the row that has one comes first: 12.5 stands before -1,
    // although -1 is the smaller number.
    if (aMissing != bMissing) {
        return bMissing;
    }
    if (!aMissing && a != b) {
        return a < b;
    }
    // Equal or missing distances fall back to the source row, so without a valid user position,
    // when all are -1, the caster's order stays.
    return left.row() < right.row();
}
