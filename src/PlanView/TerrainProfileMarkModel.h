#pragma once

// Where the mission's items sit along the terrain profile, one row per item that the path
// passes: a simple item at one distance, a pattern from its entry to its exit. The profile
// hands it the new marks after each update; rows whose item is the same stay (their distances
// change in place), so the chart keeps the marks it drew and rebuilds only what came or went.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>

struct TerrainProfileMark
{
    QPointer<QObject> item;
    bool complex = false;
    double entryDistance = 0.0;  ///< metres along the path
    double exitDistance = 0.0;
};

class TerrainProfileMarkModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles { ItemRole = Qt::UserRole + 1, ComplexRole, EntryDistanceRole, ExitDistanceRole };

    explicit TerrainProfileMarkModel(QObject *parent = nullptr);

    /// Takes the marks of an update with the fewest row changes.
    void update(const QList<TerrainProfileMark> &marks);
    const QList<TerrainProfileMark> &marks() const { return _marks; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<TerrainProfileMark> _marks;
};
