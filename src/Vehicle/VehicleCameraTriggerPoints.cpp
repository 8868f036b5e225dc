#include "VehicleCameraTriggerPoints.h"

#include "MOXQGeoCoordinate.h"
#include "QmlObjectListModel.h"

#include <QtQml/QQmlEngine>

VehicleCameraTriggerPoints::VehicleCameraTriggerPoints(QObject *parent)
    : QObject(parent)
    , _points(new QmlObjectListModel(this))
{
}

void VehicleCameraTriggerPoints::handleMessage(const mavlink_message_t &message)
{
    if (message.msgid == MAVLINK_MSG_ID_CAMERA_FEEDBACK) {
        if (_imageCapturedSeen) {
            return;
        }
        mavlink_camera_feedback_t feedback;
        mavlink_msg_camera_feedback_decode(&message, &feedback);
        _append(feedback.lat / 1e7, feedback.lng / 1e7, static_cast<double>(feedback.alt_msl));
    } else if (message.msgid == MAVLINK_MSG_ID_CAMERA_IMAGE_CAPTURED) {
        mavlink_camera_image_captured_t captured;
        mavlink_msg_camera_image_captured_decode(&message, &captured);
        if (!_imageCapturedSeen) {
            _imageCapturedSeen = true;
            // The autopilot's reports already hold this picture.
            if (_points->count() > 0) {
                return;
            }
        }
        if (captured.capture_result == 1) {
            _append(captured.lat / 1e7, captured.lon / 1e7, captured.alt / 1000.0);
        }
    }
}

void VehicleCameraTriggerPoints::clear()
{
    _imageCapturedSeen = false;
    _points->clearAndDeleteContents();
}

void VehicleCameraTriggerPoints::_append(double latitude, double longitude, double altitude)
{
    const QGeoCoordinate coordinate(latitude, longitude, altitude);
    if (!coordinate.isValid()) {
        return;   // a report without a usable position marks nothing
    }
    auto *point = new MOXQGeoCoordinate(coordinate, this);
    QQmlEngine::setObjectOwnership(point, QQmlEngine::CppOwnership);
    _points->append(point);
}
