#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtPositioning/QGeoCoordinate>

#include <optional>

class GeoMapCamera;
class GeoScene;
class SurfacePatchModel;

// Follows the scene, the scene's camera and the terrain oracle of one scene item: reconnects when
// one of them is replaced, forgets one that is destroyed, and tells the item when its screen or
// scene placement may have moved. Shared by the anchored item, the projected path and the sprite
// layer so that all of them react to the same changes in the same way.
class GeoMapSceneBinding : public QObject
{
    Q_OBJECT

public:
    explicit GeoMapSceneBinding(QObject *parent = nullptr);

    GeoScene *scene() const { return _scene; }
    GeoMapCamera *camera() const { return _camera; }
    SurfacePatchModel *surfaceModel() const { return _surfaceModel; }

    /// Replaces the scene and re-tracks its camera (which asks for a refresh). False when unchanged.
    bool setScene(GeoScene *scene);
    /// Replaces the terrain oracle and asks for a refresh. False when unchanged.
    bool setSurfaceModel(SurfacePatchModel *model);

    /// Height in metres of a coordinate: clamped to ground, the terrain height under it (0 without
    /// a surface model); otherwise its own altitude (0 when not a number).
    double heightFor(const QGeoCoordinate &coordinate, bool clampToGround) const;
    /// Terrain height under a coordinate, 0 without a surface model or terrain data.
    double terrainHeightAt(const QGeoCoordinate &coordinate) const { return terrainHeightAt(_surfaceModel, coordinate); }
    /// The same for any surface model: 0 without one, without its height field, for an invalid
    /// coordinate and for an answer that is not a number.
    static double terrainHeightAt(const SurfacePatchModel *model, const QGeoCoordinate &coordinate);
    /// Screen point of a Mercator point at a height in metres (scaled into scene units here), or
    /// none without a camera, with an invalid viewport or behind the camera.
    std::optional<QPointF> project(const QPointF &mercator, double heightMeters) const;
    /// Metres of height to scene units: vertical scale times terrain scale (0 without a scene).
    double sceneUnitsPerMeter() const;

    /// Disconnects and forgets every connection of the list.
    static void disconnectAll(QList<QMetaObject::Connection> &connections);

signals:
    /// The placement of everything the item shows may have changed (pose, viewport, origin,
    /// terrain factor, camera replaced).
    void refreshNeeded();
    /// The terrain under the item changed heights.
    void terrainHeightsChanged();
    /// The scene was destroyed; it is already forgotten and the camera re-tracked.
    void sceneLost();
    /// The terrain oracle was destroyed; it is already forgotten and a refresh was asked for.
    void surfaceModelLost();

private:
    void _trackCamera();

    GeoScene *_scene = nullptr;
    GeoMapCamera *_camera = nullptr;
    SurfacePatchModel *_surfaceModel = nullptr;
    QList<QMetaObject::Connection> _sceneConnections;
    QList<QMetaObject::Connection> _cameraConnections;
    QList<QMetaObject::Connection> _surfaceModelConnections;
};
