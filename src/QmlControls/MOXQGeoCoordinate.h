#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

/// One vertex of an editable map shape, as an object the QML editors bind their drag handles to.
class MOXQGeoCoordinate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    MOXQGeoCoordinate(const QGeoCoordinate &coordinate, QObject *parent = nullptr);

    QGeoCoordinate coordinate() const { return _coordinate; }
    /// Stores a different coordinate and marks the vertex dirty.
    void setCoordinate(const QGeoCoordinate &coordinate);
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

signals:
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void dirtyChanged(bool dirty);

private:
    QGeoCoordinate _coordinate;
    bool _dirty = false;
};
