/*
 * Declares a list model whose rows are Item values, read by role from QML and through item() from
 * C++. Rows change only through the methods here, which send the matching model signals.
 */
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

/// The images of a geotagging run: one row per image with its status, message and, once
/// tagged, its position. GUI thread only.
class GeoTagImageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Status { Pending = 0, Processing, Tagged, Skipped, Failed };
    Q_ENUM(Status)

    enum Roles {
        // Starts just above Qt::UserRole, clear of the roles that Qt reserves for itself.
        FileNameRole = Qt::UserRole + 1,
        FilePathRole,
        StatusRole,
        StatusStringRole,
        ErrorMessageRole,
        CoordinateRole,
    };

    struct Item
    {
        QString filePath;
        QString fileName;
        Status status = Pending;
        // Belongs to the current status: every effective setStatus call overwrites it.
        QString errorMessage;
        QGeoCoordinate coordinate;
    };

    explicit GeoTagImageModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_items.size()); }
    // There is no range check: row must be from 0 to count() - 1. The reference points into the
    // list, so don't hold it across addImage or clear.
    const Item &item(int row) const { return _items.at(row); }

    void clear();
    void addImage(const Item &item);
    void setStatus(int row, Status status, const QString &message = QString());
    void setCoordinate(int row, const QGeoCoordinate &coordinate);

    static QString statusText(int status);

signals:
    void countChanged();

private:
    QList<Item> _items;
};
