#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QVariant>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "MapScreenProjection.h"

Q_MOC_INCLUDE("GeoMapNodePacer.h")

class GeoMapCamera;
class GeoMapNodePacer;

// The root that scene items share: the camera, a scene origin kept within 50 km of the camera
// so single-precision scene positions stay accurate, the vertical scale at that origin and the
// terrain displacement factor of the 2D/3D transition. Seen straight down with the terrain flat
// (the settled 2D view), the map is a plane under an affine projection: the view then draws it
// with Qt Quick's own items (content2D) instead of its 3D scene.
class GeoScene : public QObject, public MapScreenProjection
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoMapCamera *camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(QPointF sceneOrigin READ sceneOrigin NOTIFY sceneOriginChanged)
    Q_PROPERTY(double verticalScale READ verticalScale NOTIFY sceneOriginChanged)
    Q_PROPERTY(double terrainScale READ terrainScale WRITE setTerrainScale NOTIFY terrainScaleChanged)
    Q_PROPERTY(QObject *content3D READ content3D WRITE setContent3D NOTIFY content3DChanged)
    Q_PROPERTY(QObject *content2D READ content2D WRITE setContent2D NOTIFY content2DChanged)
    Q_PROPERTY(bool flatTopDown READ flatTopDown NOTIFY flatTopDownChanged)
    /// Paces the 3D nodes of this scene that follow a leading one (other vehicles' darts).
    Q_PROPERTY(GeoMapNodePacer *nodePacer READ nodePacer CONSTANT)

public:
    static constexpr double kReanchorDistanceSquared = 2.5e9; ///< (50 km)²

    explicit GeoScene(QObject *parent = nullptr);

    GeoMapCamera *camera() const { return _camera; }
    void setCamera(GeoMapCamera *camera);
    QPointF sceneOrigin() const { return QPointF(_originX, _originY); }
    bool hasValidOrigin() const { return _originValid; }
    double verticalScale() const;
    double terrainScale() const { return _terrainScale; }
    void setTerrainScale(double scale);
    QObject *content3D() const { return _content3D; }
    void setContent3D(QObject *node);
    QObject *content2D() const { return _content2D; }
    void setContent2D(QObject *item);
    /// The terrain flattened (terrainScale 0) under a camera looking straight down.
    bool flatTopDown() const { return _flatTopDown; }
    GeoMapNodePacer *nodePacer() const { return _nodePacer; }

    Q_INVOKABLE QVector3D scenePositionFor(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE QVariant screenPositionFor(const QGeoCoordinate &coordinate) const;

    // The same for the map lists' viewport filters, without the variant.
    std::optional<QPointF> viewPointOf(const QGeoCoordinate &coordinate) const override;
    QSizeF viewSize() const override;
    Q_INVOKABLE QGeoCoordinate centerForCoordinateAtScreenPoint(const QGeoCoordinate &coordinate, const QPointF &screenPos,
                                                                double centerElevation = qQNaN()) const;

public slots:
    void _maybeReanchor();

signals:
    void cameraChanged();
    /// What lies where on the view may have changed: the camera moved or turned, the viewport
    /// changed size, the terrain rose or flattened.
    void viewChanged();
    void sceneOriginChanged();
    void terrainScaleChanged();
    void content3DChanged();
    void content2DChanged();
    void flatTopDownChanged();

private:
    double _sceneHeight(const QGeoCoordinate &coordinate) const;
    void _updateFlatTopDown();

    GeoMapCamera *_camera = nullptr;
    double _originX = 0.0;
    double _originY = 0.0;
    bool _originValid = false;
    double _terrainScale = 0.0;
    QObject *_content3D = nullptr;
    QPointer<QObject> _content2D;
    bool _flatTopDown = false;
    GeoMapNodePacer *_nodePacer = nullptr;
    QMetaObject::Connection _cameraCenterConnection;
    QMetaObject::Connection _cameraDestroyedConnection;
    QMetaObject::Connection _cameraTiltConnection;
    QList<QMetaObject::Connection> _cameraViewConnections;
    QMetaObject::Connection _contentDestroyedConnection;
};
