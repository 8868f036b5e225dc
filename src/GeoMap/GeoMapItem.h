#pragma once

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "GeoMapNodePacer.h"

Q_MOC_INCLUDE("GeoScene.h")
Q_MOC_INCLUDE("SurfacePatchModel.h")

class GeoMapSceneBinding;
class GeoScene;
class QQuick3DObject;
class SurfacePatchModel;

// A 2D item that rides a coordinate on the GeoMap: it moves so that its anchor point sits on the
// coordinate's screen position, and can own a 3D node (made from delegate3D) standing at the same
// place in the 3D scene. During the 2D/3D transition the 2D content and the 3D node crossfade
// with the scene's terrain factor.
class GeoMapItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QPointF anchorPoint READ anchorPoint WRITE setAnchorPoint NOTIFY anchorPointChanged)
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(SurfacePatchModel *surfaceModel READ surfaceModel WRITE setSurfaceModel NOTIFY surfaceModelChanged)
    Q_PROPERTY(AltitudeMode altitudeMode READ altitudeMode WRITE setAltitudeMode NOTIFY altitudeModeChanged)
    Q_PROPERTY(bool projected READ projected NOTIFY projectedChanged)
    Q_PROPERTY(QVector3D scenePosition READ scenePosition NOTIFY scenePositionChanged)
    Q_PROPERTY(QQmlComponent *delegate3D READ delegate3D WRITE setDelegate3D NOTIFY delegate3DChanged)
    Q_PROPERTY(QObject *node3D READ node3D NOTIFY node3DChanged)
    Q_PROPERTY(bool crossfade3D READ crossfade3D WRITE setCrossfade3D NOTIFY crossfade3DChanged)
    Q_PROPERTY(double node3DOpacity READ node3DOpacity WRITE setNode3DOpacity NOTIFY node3DOpacityChanged)
    Q_PROPERTY(double contentOpacity2D READ contentOpacity2D NOTIFY contentOpacity2DChanged)
    /// False while the 3D node is faded out completely: it is hidden, and its delegate's bindings
    /// should hold still (any change of a 3D node has the scene drawn again).
    Q_PROPERTY(bool node3DSeen READ node3DSeen NOTIFY node3DSeenChanged)
    /// When set, the shown 3D node takes its moves only when this pacer releases them; null (the
    /// default): at once.
    Q_PROPERTY(GeoMapNodePacer *node3DPacer READ node3DPacer WRITE setNode3DPacer NOTIFY node3DPacerChanged)

public:
    enum AltitudeMode { ClampToGround = 0, Absolute = 1 };
    Q_ENUM(AltitudeMode)

    /// Where an item that can no longer be projected is parked, well outside any viewport.
    static constexpr double kParkedPosition = -1000000.0;

    explicit GeoMapItem(QQuickItem *parent = nullptr);
    ~GeoMapItem() override;

    QGeoCoordinate coordinate() const { return _coordinate; }
    void setCoordinate(const QGeoCoordinate &coordinate);
    QPointF anchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const QPointF &point);
    GeoScene *scene() const;
    void setScene(GeoScene *scene);
    SurfacePatchModel *surfaceModel() const;
    void setSurfaceModel(SurfacePatchModel *model);
    AltitudeMode altitudeMode() const { return _altitudeMode; }
    void setAltitudeMode(AltitudeMode mode);
    bool projected() const { return _projected; }
    QVector3D scenePosition() const { return _scenePosition; }
    QQmlComponent *delegate3D() const { return _delegate3D; }
    void setDelegate3D(QQmlComponent *component);
    QObject *node3D() const;
    bool crossfade3D() const { return _crossfade3D; }
    void setCrossfade3D(bool crossfade);
    double node3DOpacity() const { return _node3DOpacity; }
    void setNode3DOpacity(double opacity);
    double contentOpacity2D() const { return _contentOpacity2D; }
    bool node3DSeen() const { return _nodeSeen; }
    GeoMapNodePacer *node3DPacer() const { return _pacer; }
    void setNode3DPacer(GeoMapNodePacer *pacer);

public slots:
    void _updatePosition();
    void _terrainHeightsChanged();

signals:
    void coordinateChanged();
    void anchorPointChanged();
    void sceneChanged();
    void surfaceModelChanged();
    void altitudeModeChanged();
    void projectedChanged();
    void scenePositionChanged();
    void delegate3DChanged();
    void node3DChanged();
    void crossfade3DChanged();
    void node3DOpacityChanged();
    void contentOpacity2DChanged();
    void node3DSeenChanged();
    void node3DPacerChanged();

private:
    void _park();
    void _recreateNode();
    void _updateNodeVisibility();
    void _updateOpacity();
    void _setNodeSeen(bool seen);
    void _placeNode();

    QGeoCoordinate _coordinate;
    QPointF _anchorPoint;
    GeoMapSceneBinding *_binding = nullptr;
    AltitudeMode _altitudeMode = ClampToGround;
    bool _projected = false;
    QVector3D _scenePosition;
    QQmlComponent *_delegate3D = nullptr;
    QMetaObject::Connection _delegateDestroyedConnection;
    QPointer<QQuick3DObject> _node3D;
    bool _crossfade3D = true;
    bool _nodeSeen = true;
    double _node3DOpacity = 1.0;
    double _contentOpacity2D = 1.0;
    QList<QMetaObject::Connection> _sceneExtraConnections;
    QPointer<GeoMapNodePacer> _pacer;
    QMetaObject::Connection _pacerConnection;
    bool _nodeHeld = false;
};
