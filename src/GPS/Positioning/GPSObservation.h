#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>

#include <optional>

#include "GPSFixQuality.h"

struct GPSPositionReport;

/// What a position is asked for; each use applies its own quality rules.
namespace GPSObservationUses {
Q_NAMESPACE
enum class GPSObservationUse : qint32 {
    Position = 0,        ///< the station's displayed position
    Heading = 1,         ///< direction of travel (follow-me)
    EllipsoidHeight = 2, ///< altitude above the ellipsoid (Remote ID operator location)
    Raw = 3,             ///< as observed (NTRIP GGA)
};
Q_ENUM_NS(GPSObservationUse)
} // namespace GPSObservationUses
using GPSObservationUse = GPSObservationUses::GPSObservationUse;

/// One observation of the ground station's position by one source, with its receipt time on the
/// scheduler's monotonic clock. Every consumer judges it with the same functions below.
struct GPSObservation
{
    enum class AltitudeReference : qint32 { None = 0, MeanSeaLevel = 1, Ellipsoid = 2 };

    static constexpr double kMaxUsableHorizontalAccuracyM = 100.0;
    static constexpr double kMaxUsableVerticalAccuracyM = 10.0;
    static constexpr double kMinHeadingSpeedMps = 0.5;
    static constexpr double kMaxHeadingAccuracyDeg = 30.0;
    /// Accuracy estimate from a dilution of precision: DOP × 5.1 m × 2.
    static constexpr double kDopToAccuracyM = 5.1 * 2.0;

    QGeoPositionInfo position;
    qint64 receivedAtUs = 0;
    quint64 sourceId = 0;
    GPSFixQuality fixQuality = GPSFixQuality::Unknown;
    std::optional<bool> hasFix;
    AltitudeReference altitudeReference = AltitudeReference::None;
    std::optional<qint32> satellites;
    std::optional<double> hdop;
    std::optional<double> ellipsoidHeight;

    static GPSObservation fromPositionInfo(const QGeoPositionInfo &position, GPSFixQuality fixQuality, qint64 receivedAtUs);
    static GPSObservation fromReport(const GPSPositionReport &report, qint64 receivedAtUs);
    static GPSObservation fromBasePosition(double latitude, double longitude, double height, double accuracyM, qint64 receivedAtUs);

    static bool isUsable(const GPSObservation &observation);
    static QGeoCoordinate positionCoordinate(const GPSObservation &observation);
    /// Direction of travel in degrees 0..360, NaN when it cannot be trusted.
    static double heading(const GPSObservation &observation);
    static std::optional<GPSObservation> forUse(const GPSObservation &observation, GPSObservationUse use);
};
