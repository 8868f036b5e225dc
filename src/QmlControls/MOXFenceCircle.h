/*
 * Gives the map circle an inclusion flag, whose changes mark the shape dirty, and a load that
 * checks a version before reading the circle.
 */
#pragma once

#include "MOXMapCircle.h"

/// A geofence circle: inclusion (keep in) or exclusion (keep out), with its versioned JSON form.
class MOXFenceCircle : public MOXMapCircle
{
    Q_OBJECT
    Q_PROPERTY(bool inclusion READ inclusion WRITE setInclusion NOTIFY inclusionChanged)

public:
    static constexpr int kJsonCurrentVersion = 1;

    explicit MOXFenceCircle(QObject *parent = nullptr);
    MOXFenceCircle(const QGeoCoordinate &center, double radius, bool inclusion, QObject *parent = nullptr);
    MOXFenceCircle(const MOXFenceCircle &other, QObject *parent = nullptr);

    const MOXFenceCircle &operator=(const MOXFenceCircle &other);

    bool loadFromJson(const QJsonObject &json, QString &errorString);

    bool inclusion() const { return _inclusion; }
    void setInclusion(bool inclusion);

signals:
    void inclusionChanged(bool inclusion);

private slots:
    // The base class keeps its slot of this name private, so this one goes through the public
    // dirty() and setDirty() instead.
    void _setDirty();

private:
    bool _inclusion = true;
};
