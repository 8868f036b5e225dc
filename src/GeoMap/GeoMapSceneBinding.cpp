/*
 * Watches a scene, its camera and a surface model through three separate lists of connections, so
 * that replacing one leaves the others connected. Changes of the first two are passed on as
 * refreshNeeded, while new terrain heights have their own signal, which lets an item that does not
 * follow the ground ignore them. The same object answers the height and projection questions that
 * an item asks while it refreshes.
 */
#include "GeoMapSceneBinding.h"

#include "GeoMapCamera.h"
#include "GeoScene.h"
#include "SurfacePatchModel.h"

#include <cmath>

GeoMapSceneBinding::GeoMapSceneBinding(QObject *parent)
    : QObject(parent)
{
}

void GeoMapSceneBinding::disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections)) {
        QObject::disconnect(connection);
    }
    connections.clear();
}

bool GeoMapSceneBinding::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return false;
    }
    // The old scene's connections go first; otherwise it would keep asking for refreshes after
    // being replaced.
    disconnectAll(_sceneConnections);
    _scene = scene;
    if (_scene) {
        _sceneConnections << connect(_scene, &GeoScene::sceneOriginChanged, this, &GeoMapSceneBinding::refreshNeeded)
                          << connect(_scene, &GeoScene::terrainScaleChanged, this, &GeoMapSceneBinding::refreshNeeded)
                          << connect(_scene, &GeoScene::cameraChanged, this, &GeoMapSceneBinding::_trackCamera)
                          << connect(_scene, &QObject::destroyed, this, [this] {
                                 disconnectAll(_sceneConnections);
                                 // Forgotten before _trackCamera(), which would otherwise ask the
                                 // dying scene for its camera. With no scene the camera is dropped
                                 // too, and sceneLost comes after the refresh.
                                 _scene = nullptr;
                                 _trackCamera();
                                 emit sceneLost();
                             });
    }
    _trackCamera();
    return true;
}

void GeoMapSceneBinding::_trackCamera()
{
    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    // The connections are renewed only for a different camera, but the refresh below is asked for
    // in either case, since setScene() relies on it.
    if (camera != _camera) {
        disconnectAll(_cameraConnections);
        _camera = camera;
        if (_camera) {
            _cameraConnections << connect(_camera, &GeoMapCamera::scenePoseChanged, this, &GeoMapSceneBinding::refreshNeeded)
                               << connect(_camera, &GeoMapCamera::viewportSizeChanged, this, &GeoMapSceneBinding::refreshNeeded)
                               << connect(_camera, &GeoMapCamera::fieldOfViewChanged, this, &GeoMapSceneBinding::refreshNeeded)
                               << connect(_camera, &QObject::destroyed, this, [this] {
                                      disconnectAll(_cameraConnections);
                                      // Cleared before the signal: the refresh runs project(),
                                      // which then finds no camera and returns no point.
                                      _camera = nullptr;
                                      emit refreshNeeded();
                                  });
        }
    }
    emit refreshNeeded();
}

bool GeoMapSceneBinding::setSurfaceModel(SurfacePatchModel *model)
{
    if (model == _surfaceModel) {
        return false;
    }
    disconnectAll(_surfaceModelConnections);
    _surfaceModel = model;
    if (_surfaceModel) {
        _surfaceModelConnections << connect(_surfaceModel, &SurfacePatchModel::terrainHeightsChanged, this,
                                            &GeoMapSceneBinding::terrainHeightsChanged)
                                 << connect(_surfaceModel, &QObject::destroyed, this, [this] {
                                        disconnectAll(_surfaceModelConnections);
                                        _surfaceModel = nullptr;
                                        // The model is already null here, so items that refresh
                                        // now get a terrain height of 0 before they hear of the
                                        // loss.
                                        emit refreshNeeded();
                                        emit surfaceModelLost();
                                    });
    }
    emit refreshNeeded();
    return true;
}

double GeoMapSceneBinding::terrainHeightAt(const SurfacePatchModel *model, const QGeoCoordinate &coordinate)
{
    if (!model || !model->heightField() || !coordinate.isValid()) {
        return 0.0;
    }
    const double height = model->terrainHeightAt(coordinate);
    // A height that is not finite would carry through the projection into the screen point, so it
    // is replaced by 0.
    return std::isfinite(height) ? height : 0.0;
}

double GeoMapSceneBinding::heightFor(const QGeoCoordinate &coordinate, bool clampToGround) const
{
    if (clampToGround) {
        return terrainHeightAt(coordinate);
    }
    const double altitude = coordinate.altitude();
    return std::isfinite(altitude) ? altitude : 0.0;
}

double GeoMapSceneBinding::sceneUnitsPerMeter() const
{
    // With a vertical scale of 2 and a terrain scale of 1.5, 100 metres become 300 scene units.
    return _scene ? _scene->verticalScale() * _scene->terrainScale() : 0.0;
}

std::optional<QPointF> GeoMapSceneBinding::project(const QPointF &mercator, double heightMeters) const
{
    if (!_camera) {
        return std::nullopt;
    }
    return _camera->projectToScreen(mercator, heightMeters * sceneUnitsPerMeter());
}
