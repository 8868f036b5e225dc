#pragma once

// The camera records (CAM) of an ArduPilot DataFlash log held in memory: a visitor over every
// record, and the list of camera triggers for geotagging built on it.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include <functional>
#include <optional>

#include "GeoTagData.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DataFlashParserLog)

namespace DataFlashParser {

/// One decoded CAM record; every optional field is absent when the record lacks it or holds a
/// value that does not fit.
struct CameraCapture
{
    std::optional<quint64> timeBootUs;
    std::optional<quint32> imageSequence;
    std::optional<quint8> cameraInstance;
    std::optional<quint16> gpsWeek;
    std::optional<quint32> gpsTimeMs;
    std::optional<double> relativeAltitude;
    std::optional<double> gpsAltitude;
    std::optional<double> rollDeg;
    std::optional<double> pitchDeg;
    std::optional<double> yawDeg;
    QGeoCoordinate coordinate; ///< invalid when the record has no usable position
};

using CaptureVisitor = std::function<bool(const CameraCapture &capture)>;
using CancelCheck = std::function<bool()>;
using ProgressReport = std::function<void(float fraction)>;

/// Hands every CAM record to `visitor`, in log order, until it answers false. `isCancelled` and
/// `progress` may be empty. False when the log is unusable (with a message), or when the visitor
/// or the cancel check stopped the walk (message empty).
bool visitCaptures(const char *data, qint64 size, const CaptureVisitor &visitor, QString &errorMessage,
                   const CancelCheck &isCancelled = {}, const ProgressReport &progress = {});

/// The CAM records with a valid position, as successful camera triggers.
bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &tags, QString &errorMessage);

/// Attitude of roll, pitch and yaw in degrees (yaw about z, then pitch about y, then roll about x).
QQuaternion attitudeFromEuler(float rollDeg, float pitchDeg, float yawDeg);

} // namespace DataFlashParser
