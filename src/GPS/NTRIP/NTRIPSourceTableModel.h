#pragma once

#include "NTRIPMountpoint.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QSortFilterProxyModel>

class QGeoCoordinate;

/// The mountpoints of one source table, in the caster's order, one row each; the roles are the
/// record's properties.
class NTRIPSourceTableModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MountpointRole = Qt::UserRole,
        FormatRole,
        NavSystemRole,
        CountryRole,
        BitrateRole,
        DistanceKmRole,
        DetailsRole,
    };
    Q_ENUM(Role)

    explicit NTRIPSourceTableModel(QObject *parent = nullptr);

    int count() const { return static_cast<int>(_mountpoints.size()); }
    const QList<NTRIPMountpoint> &mountpoints() const { return _mountpoints; }

    /// Replaces every record with the STR records of a source-table text, measured from `from`.
    void setSourceTable(const QString &text, const QGeoCoordinate &from);
    /// Measures every record again from `from`.
    void updateDistances(const QGeoCoordinate &from);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<NTRIPMountpoint> _mountpoints;
};

/// The mountpoints nearest first; those without a distance follow, in the caster's order.
class NTRIPSourceTableSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit NTRIPSourceTableSortModel(NTRIPSourceTableModel *source, QObject *parent = nullptr);

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
