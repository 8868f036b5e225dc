#pragma once

#include <QtGui/QQuaternion>
#include <QtPositioning/QGeoCoordinate>

/// One camera trigger: when it fired, which image it made, and where the vehicle was.
struct GeoTagData
{
    qint64 timestamp = 0;         ///< whole seconds since vehicle boot
    qint64 timestampUtc = 0;      ///< whole seconds since the Unix epoch, where the log gives it
    quint32 imageSequence = 0;
    QGeoCoordinate coordinate;    ///< position of the vehicle at the trigger; invalid when unknown
    float groundDistance = 0.0f;  ///< metres
    QQuaternion attitude;         ///< identity when unknown
    qint8 captureResult = -1;     ///< 1 success, 0 failure, -1 unknown

    /// Usable for geotagging: a valid position and a successful capture.
    bool isUsable() const { return coordinate.isValid() && (captureResult == 1); }
};
