#pragma once

#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

Q_MOC_INCLUDE("GeoScene.h")
Q_MOC_INCLUDE("SurfacePatchModel.h")

class GeoScene;
class SurfacePatchModel;

// A vertical curtain from the terrain up to a height above ground along a closed ring of
// coordinates (a geofence wall in 3D). Vertices are relative to the first ring point, published
// as anchorCoordinate so the owning item stands there.
class FenceWallGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(SurfacePatchModel *surfaceModel READ surfaceModel WRITE setSurfaceModel NOTIFY surfaceModelChanged)
    Q_PROPERTY(QVariantList coordinates READ coordinates WRITE setCoordinates NOTIFY coordinatesChanged)
    Q_PROPERTY(double heightAglMeters READ heightAglMeters WRITE setHeightAglMeters NOTIFY heightAglMetersChanged)
    Q_PROPERTY(QGeoCoordinate anchorCoordinate READ anchorCoordinate NOTIFY anchorCoordinateChanged)

public:
    static constexpr int kStride = 12;
    static constexpr double kMaxPieceMeters = 50.0;
    static constexpr int kMaxPiecesPerEdge = 64;
    static constexpr double kClosingToleranceMeters = 0.01;

    explicit FenceWallGeometry(QQuick3DObject *parent = nullptr);

    GeoScene *scene() const { return _scene; }
    void setScene(GeoScene *scene);
    SurfacePatchModel *surfaceModel() const { return _surfaceModel; }
    void setSurfaceModel(SurfacePatchModel *model);
    QVariantList coordinates() const { return _coordinates; }
    void setCoordinates(const QVariantList &coordinates);
    double heightAglMeters() const { return _heightAglMeters; }
    void setHeightAglMeters(double meters);
    QGeoCoordinate anchorCoordinate() const { return _anchorCoordinate; }

    /// The ring walked as a closed loop with every edge split into pieces of at most 50 m (at most
    /// 64 per edge), ending with the first point again.
    static QList<QGeoCoordinate> densifyRing(const QList<QGeoCoordinate> &ring);

public slots:
    void _rebuild();

signals:
    void sceneChanged();
    void surfaceModelChanged();
    void coordinatesChanged();
    void heightAglMetersChanged();
    void anchorCoordinateChanged();

private:
    void _scheduleRebuild();
    void _setAnchor(const QGeoCoordinate &anchor);
    void _setEmptyMesh();
    double _terrainHeightAt(const QGeoCoordinate &coordinate) const;

    GeoScene *_scene = nullptr;
    SurfacePatchModel *_surfaceModel = nullptr;
    QVariantList _coordinates;
    QList<QGeoCoordinate> _ring;
    double _heightAglMeters = 0.0;
    QGeoCoordinate _anchorCoordinate;
    bool _rebuildPending = false;
    QList<QMetaObject::Connection> _sceneConnections;
    QList<QMetaObject::Connection> _surfaceModelConnections;
};
