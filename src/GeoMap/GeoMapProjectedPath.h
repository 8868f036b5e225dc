#pragma once

#include "GeoMapItem.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("GeoScene.h")
Q_MOC_INCLUDE("SurfacePatchModel.h")

class GeoMapSceneBinding;
class GeoScene;
class SurfacePatchModel;

// Projects a list of coordinates to screen points for 2D shapes drawn over the GeoMap
// (polylines, circles, measurement lines). Points that cannot be projected (behind the camera,
// invalid) are left out and `projected` turns false.
class GeoMapProjectedPath : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList coordinates READ coordinates WRITE setCoordinates NOTIFY coordinatesChanged)
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(SurfacePatchModel *surfaceModel READ surfaceModel WRITE setSurfaceModel NOTIFY surfaceModelChanged)
    Q_PROPERTY(GeoMapItem::AltitudeMode altitudeMode READ altitudeMode WRITE setAltitudeMode NOTIFY altitudeModeChanged)
    Q_PROPERTY(QVariantList screenPoints READ screenPoints NOTIFY screenPointsChanged)
    Q_PROPERTY(bool projected READ projected NOTIFY projectedChanged)

public:
    explicit GeoMapProjectedPath(QObject *parent = nullptr);

    QVariantList coordinates() const { return _coordinates; }
    void setCoordinates(const QVariantList &coordinates);
    GeoScene *scene() const;
    void setScene(GeoScene *scene);
    SurfacePatchModel *surfaceModel() const;
    void setSurfaceModel(SurfacePatchModel *model);
    GeoMapItem::AltitudeMode altitudeMode() const { return _altitudeMode; }
    void setAltitudeMode(GeoMapItem::AltitudeMode mode);
    QVariantList screenPoints() const { return _screenPoints; }
    bool projected() const { return _projected; }

    /// A closed ring of segments + 1 coordinates at radiusMeters around center on the sphere,
    /// starting north and turning clockwise; empty for an invalid center, a radius that is not
    /// positive or fewer than 3 segments.
    Q_INVOKABLE QVariantList circleCoordinates(const QGeoCoordinate &center, double radiusMeters, int segments = 32) const;

public slots:
    void _rebuild();
    void _terrainHeightsChanged();

signals:
    void coordinatesChanged();
    void sceneChanged();
    void surfaceModelChanged();
    void altitudeModeChanged();
    void screenPointsChanged();
    void projectedChanged();

private:
    QVariantList _coordinates;
    GeoMapSceneBinding *_binding = nullptr;
    GeoMapItem::AltitudeMode _altitudeMode = GeoMapItem::ClampToGround;
    QVariantList _screenPoints;
    bool _projected = false;
};
