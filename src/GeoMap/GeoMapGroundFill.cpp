/*
 * Works out whether a camera's whole view lands on the ground plane within a set range, and caches
 * the answer. The setters and the camera's pose, viewport and field-of-view signals lead to
 * _update, which recomputes the answer from the current pose and emits filledChanged only when it
 * flips.
 */
#include "GeoMapGroundFill.h"

#include "GeoMapCamera.h"

#include <cmath>

GeoMapGroundFill::GeoMapGroundFill(QObject *parent)
    : QObject(parent)
{
}

void GeoMapGroundFill::setCamera(GeoMapCamera *camera)
{
    if (_camera == camera) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_cameraConnections)) {
        QObject::disconnect(connection);
    }
    _cameraConnections.clear();
    _camera = camera;
    if (_camera) {
        _cameraConnections << connect(_camera, &GeoMapCamera::scenePoseChanged, this, &GeoMapGroundFill::_update)
                           << connect(_camera, &GeoMapCamera::viewportSizeChanged, this, &GeoMapGroundFill::_update)
                           << connect(_camera, &GeoMapCamera::verticalFieldOfViewChanged, this, &GeoMapGroundFill::_update);
    }
    emit cameraChanged();
    _update();
}

void GeoMapGroundFill::setRangeMultiplier(double multiplier)
{
    if (_rangeMultiplier == multiplier) {
        return;
    }
    _rangeMultiplier = multiplier;
    emit rangeMultiplierChanged();
    _update();
}

void GeoMapGroundFill::_update()
{
    bool filled = _camera && _camera->hasValidViewport() && _rangeMultiplier > 0.0;
    if (filled) {
        const GeoMapCamera::Pose pose = _camera->pose();
        const double range = _rangeMultiplier * pose.distance;
        const double width = pose.viewportSize.width();
        const double height = pose.viewportSize.height();
        const QPointF corners[] = {{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}};
        for (const QPointF &corner : corners) {
            const GeoMapCamera::Ray ray = GeoMapCamera::screenRay(pose, corner);
            // Down onto the plane from above it, and not beyond the patches' reach.
            const double tau = ray.dz < 0.0 ? -ray.ez / ray.dz : -1.0;
            // With the eye at height 100 and a ray of dz -0.5 and dx 0.6, tau is 200 and the ray
            // lands 120 away horizontally; a multiplier of 2 at distance 100 allows 200, so that
            // corner passes. The negated test also rejects a NaN tau and an eye on or below the
            // plane.
            if (!(tau > 0.0) || std::hypot(tau * ray.dx, tau * ray.dy) > range) {
                filled = false;
                break;
            }
        }
    }
    if (_filled != filled) {
        _filled = filled;
        emit filledChanged();
    }
}
