#pragma once

#include "MAVLinkLib.h"

#include <QtCore/QObject>

class QmlObjectListModel;

/// Where the vehicle's camera took its pictures since it was last armed: one coordinate object
/// per CAMERA_FEEDBACK (the autopilot's trigger report), or, once the camera itself reports
/// CAMERA_IMAGE_CAPTURED, one per successful capture instead, so that a picture is never
/// counted twice. The fly view's map marks them; the mission-complete dialog counts them.
class VehicleCameraTriggerPoints : public QObject
{
    Q_OBJECT

public:
    explicit VehicleCameraTriggerPoints(QObject *parent);

    /// A list of MOXQGeoCoordinate objects owned here.
    QmlObjectListModel *points() const { return _points; }

    void handleMessage(const mavlink_message_t &message);
    /// Forgets every point and whether the camera reports its own captures (on arming).
    void clear();

private:
    void _append(double latitude, double longitude, double altitude);

    QmlObjectListModel *_points = nullptr;
    bool _imageCapturedSeen = false;
};
