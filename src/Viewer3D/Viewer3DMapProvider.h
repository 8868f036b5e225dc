#pragma once

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

// The 3D viewer's source of map data: the reference coordinate it proposes for the scene, the
// region of the loaded map and whether a map is loaded. Users react only to gpsRefChanged and
// mapChanged; they never own the provider. QML knows it, the OpenStreetMap provider and the
// building geometry through the module MOX (OsmQmlTypes), not through Aerivon.Viewer3D.
class Viewer3DMapProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool mapLoaded READ isMapLoaded NOTIFY mapChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QString loadSummary READ loadSummary NOTIFY loadSummaryChanged)

public:
    explicit Viewer3DMapProvider(QObject *parent = nullptr) : QObject(parent) {}
    ~Viewer3DMapProvider() override = default;

    virtual bool isMapLoaded() const = 0;
    virtual QGeoCoordinate gpsRef() const = 0;
    // First the south-west corner, second the north-east corner; meaningful only while a map
    // is loaded.
    virtual QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const = 0;
    // Why the map last asked for could not be loaded, for the operator; empty otherwise.
    virtual QString loadError() const { return QString(); }
    // What the map last loaded holds and what of its file was left out; empty otherwise.
    virtual QString loadSummary() const { return QString(); }

signals:
    void gpsRefChanged(QGeoCoordinate newGpsRef, bool isRefSet);
    void mapChanged();
    void loadErrorChanged();
    void loadSummaryChanged();
};
