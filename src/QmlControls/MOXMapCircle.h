#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

#include "Fact.h"
#include "FactMetaData.h"

/// An editable circle on the map: a centre and a radius fact, with the flags the map visuals use
/// for editing handles and the rotation indicator, and a dirty flag for unsaved changes. Views
/// may create their own (the fly view's orbit circle).
class MOXMapCircle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(Fact *radius READ radius CONSTANT)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool showRotation READ showRotation WRITE setShowRotation NOTIFY showRotationChanged)
    Q_PROPERTY(bool clockwiseRotation READ clockwiseRotation WRITE setClockwiseRotation NOTIFY clockwiseRotationChanged)

public:
    explicit MOXMapCircle(QObject *parent = nullptr);
    MOXMapCircle(const QGeoCoordinate &center, double radius, bool showRotation, bool clockwiseRotation, QObject *parent = nullptr);
    MOXMapCircle(const MOXMapCircle &other, QObject *parent = nullptr);

    /// Adds the member "circle" ({"center": [lat, lon], "radius": metres}) to `json`.
    void saveToJson(QJsonObject &json);
    bool loadFromJson(const QJsonObject &json, QString &errorString);

    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);
    QGeoCoordinate center() const { return _center; }
    void setCenter(const QGeoCoordinate &newCenter);
    Fact *radius() { return &_radius; }
    bool interactive() const { return _interactive; }
    void setInteractive(bool interactive);
    bool showRotation() const { return _showRotation; }
    void setShowRotation(bool showRotation);
    bool clockwiseRotation() const { return _clockwiseRotation; }
    void setClockwiseRotation(bool clockwiseRotation);

signals:
    void dirtyChanged(bool dirty);
    void centerChanged(QGeoCoordinate center);
    void interactiveChanged(bool interactive);
    void showRotationChanged(bool showRotation);
    void clockwiseRotationChanged(bool clockwiseRotation);

private slots:
    void _setDirty();

private:
    void _init();

    bool _dirty = false;
    QGeoCoordinate _center;
    Fact _radius;
    bool _interactive = false;
    bool _showRotation = false;
    bool _clockwiseRotation = true;
    FactMetaData::NameToMetaDataMap _nameToMetaDataMap;
};
