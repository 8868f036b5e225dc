#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoShape>
#include <QtQml/QQmlListProperty>
#include <QtQuick/QQuickItem>

#include "MOXLoggingCategory.h"
#include "TileLayerNode.h"
#include "MapType.h"
#include "TileMapCamera.h"

MOX_DECLARE_LOGGING_CATEGORY(TileMapItemLog)

class MapItemBase;
class MapTileLoader;

/// The station's map (QML type `TileMap` of module Aerivon.FlightMap): a Web Mercator tile map
/// drawn through the scene graph from the map tile engine (cache first, network on a miss),
/// with a fractional zoom level, a bearing, coordinate conversions, fitting to regions (across
/// the antimeridian too), its own pan, flick, wheel and pinch gestures, and map items placed at
/// coordinates (MapQuickItem, MapPolyline, MapPolygon, MapCircle, MapItemGroup, MapItemView).
/// A missing tile shows its nearest loaded ancestor (or its children) scaled until it arrives.
///
/// Every map item declared inside the map (directly, in a MapItemGroup or through a
/// MapItemView) follows the camera by itself; addMapItem() only makes an item a child of the map.
/// While the view only moves (same zoom, bearing and size) the map items are shifted by the
/// same amount in one pass instead of being placed again from their coordinates.
class TileMapItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double minimumZoomLevel READ minimumZoomLevel WRITE setMinimumZoomLevel NOTIFY minimumZoomLevelChanged)
    Q_PROPERTY(double maximumZoomLevel READ maximumZoomLevel WRITE setMaximumZoomLevel NOTIFY maximumZoomLevelChanged)
    Q_PROPERTY(double bearing READ bearing WRITE setBearing NOTIFY bearingChanged)
    Q_PROPERTY(double tilt READ tilt WRITE setTilt NOTIFY tiltChanged)
    Q_PROPERTY(double minimumTilt READ minimumTilt CONSTANT)
    Q_PROPERTY(double maximumTilt READ maximumTilt CONSTANT)
    Q_PROPERTY(double fieldOfView READ fieldOfView CONSTANT)
    Q_PROPERTY(QGeoShape visibleRegion READ visibleRegion WRITE setVisibleRegion NOTIFY visibleRegionChanged)
    Q_PROPERTY(QQmlListProperty<MapType> supportedMapTypes READ supportedMapTypes CONSTANT)
    Q_PROPERTY(MapType *activeMapType READ activeMapType WRITE setActiveMapType NOTIFY activeMapTypeChanged)
    Q_PROPERTY(bool mapReady READ mapReady NOTIFY mapReadyChanged)
    Q_PROPERTY(bool copyrightsVisible READ copyrightsVisible WRITE setCopyrightsVisible NOTIFY copyrightsVisibleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool panEnabled READ panEnabled WRITE setPanEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool flickEnabled READ flickEnabled WRITE setFlickEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool zoomEnabled READ zoomEnabled WRITE setZoomEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool pinchEnabled READ pinchEnabled WRITE setPinchEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool rotationEnabled READ rotationEnabled WRITE setRotationEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool panning READ panning NOTIFY panningChanged)
    Q_PROPERTY(int tileZoomLevel READ tileZoomLevel NOTIFY tileZoomLevelChanged)
    Q_PROPERTY(int pendingTileCount READ pendingTileCount NOTIFY pendingTileCountChanged)
    Q_PROPERTY(QList<QObject *> mapItems READ mapItems NOTIFY mapItemsChanged)

public:
    static constexpr int kPressAndHoldMs = 600;
    static constexpr int kMaxAncestorLevels = 6;
    static constexpr int kFitItemsMargin = 20;

    explicit TileMapItem(QQuickItem *parent = nullptr);
    ~TileMapItem() override;

    QGeoCoordinate center() const { return _camera.center(); }
    void setCenter(const QGeoCoordinate &center);
    double zoomLevel() const { return _camera.zoomLevel(); }
    void setZoomLevel(double zoomLevel);
    double minimumZoomLevel() const { return _minimumZoomLevel; }
    void setMinimumZoomLevel(double zoomLevel);
    double maximumZoomLevel() const { return _maximumZoomLevel; }
    void setMaximumZoomLevel(double zoomLevel);
    double bearing() const { return _camera.bearing(); }
    void setBearing(double bearing);
    static double tilt() { return 0.0; }
    void setTilt(double tilt);
    static double minimumTilt() { return 0.0; }
    static double maximumTilt() { return 0.0; }
    static double fieldOfView() { return 45.0; }
    QGeoShape visibleRegion() const;
    void setVisibleRegion(const QGeoShape &shape);
    QQmlListProperty<MapType> supportedMapTypes();
    const QList<MapType *> &mapTypes() const { return _mapTypes; }
    MapType *activeMapType() const { return _activeMapType; }
    void setActiveMapType(MapType *mapType);
    bool mapReady() const { return _mapReady; }
    bool copyrightsVisible() const { return _copyrightsVisible; }
    void setCopyrightsVisible(bool visible);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    bool panEnabled() const { return _panEnabled; }
    void setPanEnabled(bool enabled);
    bool flickEnabled() const { return _flickEnabled; }
    void setFlickEnabled(bool enabled);
    bool zoomEnabled() const { return _zoomEnabled; }
    void setZoomEnabled(bool enabled);
    bool pinchEnabled() const { return _pinchEnabled; }
    void setPinchEnabled(bool enabled);
    bool rotationEnabled() const { return _rotationEnabled; }
    void setRotationEnabled(bool enabled);
    bool panning() const { return _panning; }
    int tileZoomLevel() const { return _tileZoom; }
    int pendingTileCount() const;
    QList<QObject *> mapItems() const;

    const TileMapCamera &camera() const { return _camera; }
    MapTileLoader *tileLoader() const { return _loader; }
    /// Quads drawn in the last frame and textures held (diagnostics, tests).
    int drawnTileQuads() const { return _drawnQuads; }
    const QList<TileDrawEntry> &drawList() const { return _drawList; }

    /// Screen point of a coordinate; with clipToViewPort a point outside the map is (NaN, NaN).
    Q_INVOKABLE QPointF fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort = true) const;
    /// Coordinate under a screen point; with clipToViewPort a point outside the map gives an
    /// invalid coordinate.
    Q_INVOKABLE QGeoCoordinate toCoordinate(const QPointF &position, bool clipToViewPort = true) const;
    /// Moves the view by dx, dy pixels (positive dx shows what lies to the right).
    Q_INVOKABLE void pan(double dx, double dy);
    Q_INVOKABLE void alignCoordinateToPoint(const QGeoCoordinate &coordinate, const QPointF &point);
    /// Turns the map to a bearing about a coordinate, which keeps its screen position.
    Q_INVOKABLE void setBearing(double bearing, const QGeoCoordinate &coordinate);
    /// Shows the whole shape (rectangle, circle, path or polygon; across the antimeridian when
    /// that is shorter), keeping `margins` pixels free on every side (a number, or a rect-like
    /// value with left/top/right/bottom... as x=left, y=top, width=right, height=bottom).
    Q_INVOKABLE void fitViewportToGeoShape(const QVariant &shape, const QVariant &margins = QVariant());
    /// Shows every listed map item (all map items when the list is empty), 20 pixels from the edges.
    Q_INVOKABLE void fitViewportToMapItems(const QVariantList &items = QVariantList());
    Q_INVOKABLE void fitViewportToVisibleMapItems();
    /// Makes the item a child of the map (map items then follow the camera).
    Q_INVOKABLE void addMapItem(QQuickItem *item);
    Q_INVOKABLE void removeMapItem(QQuickItem *item);
    Q_INVOKABLE void clearMapItems();
    Q_INVOKABLE void addMapItemGroup(QQuickItem *group) { addMapItem(group); }
    Q_INVOKABLE void removeMapItemGroup(QQuickItem *group) { removeMapItem(group); }
    Q_INVOKABLE void addMapItemView(QQuickItem *view) { addMapItem(view); }
    Q_INVOKABLE void removeMapItemView(QQuickItem *view) { removeMapItem(view); }
    /// The map type whose name is given, or null.
    Q_INVOKABLE MapType *mapTypeByName(const QString &name) const;

    /// Map items register themselves while they are inside the map.
    /// false while the map is being destroyed: the item must not keep the map then.
    bool registerMapItem(MapItemBase *item);
    void unregisterMapItem(MapItemBase *item);
    /// Full placements of every map item so far (diagnostics, tests).
    quint64 itemLayouts() const { return _itemLayouts; }

signals:
    void centerChanged(const QGeoCoordinate &center);
    void zoomLevelChanged(double zoomLevel);
    void minimumZoomLevelChanged(double zoomLevel);
    void maximumZoomLevelChanged(double zoomLevel);
    void bearingChanged(double bearing);
    void tiltChanged(double tilt);
    void visibleRegionChanged();
    void activeMapTypeChanged();
    void mapReadyChanged(bool mapReady);
    void copyrightsVisibleChanged(bool visible);
    void colorChanged(const QColor &color);
    void gesturesChanged();
    void panningChanged();
    void tileZoomLevelChanged();
    void pendingTileCountChanged();
    void mapItemsChanged();
    /// Any change of centre, zoom, bearing or size (once per change).
    void cameraChanged();

    void mapClicked(const QPointF &position);
    void mapRightClicked(const QPointF &position);
    void mapPressAndHold(const QPointF &position);
    void mapPanStart();
    void mapPanStop();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;

private:
    void _cameraUpdated(bool centerChanged, bool zoomChanged, bool bearingChanged);
    void _applyCamera(const QPointF &centerWorld, double zoom, double bearing);
    double _clampedZoom(double zoom) const;
    void _updateReady();
    void _ensureLoader();
    void _computeTiles();
    int _computeTileZoom() const;
    void _startPan(const QPointF &point);
    void _movePan(const QPointF &point);
    void _endPan(bool allowFlick);
    void _flickStep();
    void _stopFlick();
    void _addVelocitySample(const QPointF &point);
    void _onTileReady();
    void _shiftOrPlaceItems();
    void _layoutItems();

    TileMapCamera _camera;
    double _minimumZoomLevel = 2.0;
    double _maximumZoomLevel = 23.0;
    QList<MapType *> _mapTypes;
    QPointer<MapType> _activeMapType;
    bool _mapReady = false;
    bool _copyrightsVisible = true;
    QColor _color = QColor(0xe8, 0xe4, 0xdc);
    bool _panEnabled = true;
    bool _flickEnabled = true;
    bool _zoomEnabled = true;
    bool _pinchEnabled = true;
    bool _rotationEnabled = false;

    MapTileLoader *_loader = nullptr;
    int _tileZoom = 0;
    QList<TileDrawEntry> _drawList;
    int _drawnQuads = 0;
    bool _tilesDirty = true;
    bool _itemsDirty = true;
    QList<MapItemBase *> _mapItems;
    QHash<MapItemBase *, qsizetype> _mapItemIndex;  ///< position of each in _mapItems
    bool _tearingDown = false;
    /// The camera the items were last placed for, and how far they were shifted since.
    TileMapCamera _layoutCamera;
    QPointF _itemShift;
    bool _layoutValid = false;
    quint64 _itemLayouts = 0;

    // Gestures.
    bool _pressed = false;
    bool _panning = false;
    bool _pressAndHoldFired = false;
    QPointF _pressPoint;
    QPointF _lastPoint;
    QTimer _pressAndHoldTimer;
    QElapsedTimer _gestureClock;
    QList<QPair<qint64, QPointF>> _velocitySamples;
    QPointF _flickVelocity;
    QTimer _flickTimer;
    QElapsedTimer _flickClock;
    bool _pinching = false;
    double _pinchStartDistance = 0.0;
    double _pinchStartAngle = 0.0;
    double _pinchStartZoom = 0.0;
    double _pinchStartBearing = 0.0;
    QPointF _pinchWorld;
};
