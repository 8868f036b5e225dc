#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class GeoMapCamera;

// Whether the ground plane (scene height 0) fills every pixel of a camera's viewport within the
// reach of the terrain patches: every corner of the view looks down onto the plane, no farther
// from the eye than rangeMultiplier times the camera distance. The view's ground is then a
// quadrilateral inside the rectangle the surface model covers with patches, so no pixel of the
// view shows the sky above the horizon or the clear colour beyond the farthest patches.
class GeoMapGroundFill : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoMapCamera *camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(double rangeMultiplier READ rangeMultiplier WRITE setRangeMultiplier NOTIFY rangeMultiplierChanged)
    Q_PROPERTY(bool filled READ filled NOTIFY filledChanged)

public:
    explicit GeoMapGroundFill(QObject *parent = nullptr);

    GeoMapCamera *camera() const { return _camera; }
    void setCamera(GeoMapCamera *camera);
    double rangeMultiplier() const { return _rangeMultiplier; }
    void setRangeMultiplier(double multiplier);
    bool filled() const { return _filled; }

signals:
    void cameraChanged();
    void rangeMultiplierChanged();
    void filledChanged();

private:
    void _update();

    QPointer<GeoMapCamera> _camera;
    QList<QMetaObject::Connection> _cameraConnections;
    double _rangeMultiplier = 0.0;
    bool _filled = false;
};
