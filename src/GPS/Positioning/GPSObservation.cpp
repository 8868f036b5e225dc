/*
 * Converts a Qt position, a receiver report or a surveyed base position into one common
 * observation, and later decides how much of it a given use may see. The report and base
 * conversions leave out values that are not finite, so a missing attribute means unknown. isUsable
 * is the shared gate: positionCoordinate and heading both pass through it before applying their
 * own limits. forUse repeats the fix check, calls those functions and returns an adjusted copy, so
 * the stored observation keeps its original values for the next use.
 */
#include "GPSObservation.h"

#include "GPSReports.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace {

// Keeps an absent attribute apart from a numeric one, so callers test for presence instead of
// relying on what Qt returns for a missing value.
std::optional<double> attribute(const QGeoPositionInfo &position, QGeoPositionInfo::Attribute which)
{
    if (!position.hasAttribute(which)) {
        return std::nullopt;
    }
    return position.attribute(which);
}

// NaN and infinity fail here as well as zero and negatives, so an accuracy of 0 counts as not
// given.
bool finitePositive(double value)
{
    return std::isfinite(value) && (value > 0);
}

/// An accuracy, or the estimate from the dilution of precision when the accuracy is not given.
double accuracyOrDop(double accuracy, double dop)
{
    if (finitePositive(accuracy)) {
        return accuracy;
    }
    // An HDOP of 1.5 gives 1.5 × 10.2 = 15.3 m. With the 100 m limit in isUsable, a report without
    // its own accuracy passes up to an HDOP of about 9.8.
    if (finitePositive(dop)) {
        return dop * GPSObservation::kDopToAccuracyM;
    }
    return qQNaN();
}

} // namespace

// hasFix stays unset because a Qt position carries no such flag. isUsable rejects only an explicit
// false, so these observations are judged by validity, fix quality and accuracy.
GPSObservation GPSObservation::fromPositionInfo(const QGeoPositionInfo &position, GPSFixQuality fixQuality, qint64 receivedAtUs)
{
    GPSObservation observation;
    observation.position = position;
    observation.fixQuality = fixQuality;
    observation.receivedAtUs = receivedAtUs;
    observation.altitudeReference = AltitudeReference::MeanSeaLevel;
    return observation;
}

GPSObservation GPSObservation::fromReport(const GPSPositionReport &report, qint64 receivedAtUs)
{
    GPSObservation observation;
    observation.receivedAtUs = receivedAtUs;
    observation.fixQuality = report.fixQuality;
    // Unknown quality counts as no fix here, so such a report is refused by isUsable and by
    // forUse, even for Raw.
    observation.hasFix = (report.fixQuality != GPSFixQuality::Unknown) && (report.fixQuality != GPSFixQuality::NoFix);

    // Without both coordinates the position stays default-constructed and therefore invalid. The
    // attributes below are still stored, but no use will hand the observation out.
    if (std::isfinite(report.latitude) && std::isfinite(report.longitude)) {
        QGeoCoordinate coordinate(report.latitude, report.longitude);
        if (std::isfinite(report.altitudeMsl)) {
            coordinate.setAltitude(report.altitudeMsl);
            observation.altitudeReference = AltitudeReference::MeanSeaLevel;
        }
        // Report time is in microseconds and Qt takes milliseconds. A time of 0 means the receiver
        // gave none; the current time replaces it because a QGeoPositionInfo without a valid
        // timestamp is itself invalid. Age is judged by receivedAtUs, not by this timestamp.
        const QDateTime timestamp = (report.utcTimeUs != 0) ? QDateTime::fromMSecsSinceEpoch(report.utcTimeUs / 1000, Qt::UTC)
                                                            : QDateTime::currentDateTimeUtc();
        observation.position = QGeoPositionInfo(coordinate, timestamp);
    }

    const double horizontal = accuracyOrDop(report.horizontalAccuracy, report.hdop);
    if (finitePositive(horizontal)) {
        observation.position.setAttribute(QGeoPositionInfo::HorizontalAccuracy, horizontal);
    }
    const double vertical = accuracyOrDop(report.verticalAccuracy, report.vdop);
    if (finitePositive(vertical)) {
        observation.position.setAttribute(QGeoPositionInfo::VerticalAccuracy, vertical);
    }
    if (std::isfinite(report.groundSpeed) && (report.groundSpeed >= 0)) {
        observation.position.setAttribute(QGeoPositionInfo::GroundSpeed, report.groundSpeed);
    }
    // Course arrives in radians and may be negative or exceed a full turn. For example, -π/2
    // becomes -90 and then 270 degrees. heading refuses negative directions, so the wrap is
    // needed.
    if (std::isfinite(report.course)) {
        double degrees = std::fmod(double(report.course) * 57.29577951308232, 360.0);
        if (degrees < 0) {
            degrees += 360.0;
        }
        observation.position.setAttribute(QGeoPositionInfo::Direction, degrees);
    }
    if (std::isfinite(report.ellipsoidHeight)) {
        observation.ellipsoidHeight = report.ellipsoidHeight;
    }
    if (report.satellitesUsed) {
        observation.satellites = *report.satellitesUsed;
    }
    if (finitePositive(report.hdop)) {
        observation.hdop = report.hdop;
    }
    return observation;
}

GPSObservation GPSObservation::fromBasePosition(double latitude, double longitude, double height, double accuracyM, qint64 receivedAtUs)
{
    GPSObservation observation;
    observation.fixQuality = GPSFixQuality::Fix3D;
    observation.hasFix = true;
    observation.receivedAtUs = receivedAtUs;
    // The floor of 0.01 m keeps an accuracy of 0 from failing the positive check in isUsable. The
    // height is kept only as ellipsoid height, so the coordinate stays two-dimensional and no
    // altitude reference is set.
    if (std::isfinite(latitude) && std::isfinite(longitude) && std::isfinite(accuracyM)) {
        observation.position = QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc());
        observation.position.setAttribute(QGeoPositionInfo::HorizontalAccuracy, std::max(accuracyM, 0.01));
    }
    if (std::isfinite(height)) {
        observation.ellipsoidHeight = height;
    }
    return observation;
}

// An unset hasFix passes, as does Unknown fix quality on its own. The horizontal accuracy must be
// present, above zero and at most 100 m; a position without one is unusable however good its fix.
bool GPSObservation::isUsable(const GPSObservation &observation)
{
    if (!observation.position.isValid() || (observation.hasFix && !*observation.hasFix) || (observation.fixQuality == GPSFixQuality::NoFix)) {
        return false;
    }
    const std::optional<double> accuracy = attribute(observation.position, QGeoPositionInfo::HorizontalAccuracy);
    return accuracy && finitePositive(*accuracy) && (*accuracy <= kMaxUsableHorizontalAccuracyM);
}

QGeoCoordinate GPSObservation::positionCoordinate(const GPSObservation &observation)
{
    if (!isUsable(observation)) {
        return QGeoCoordinate();
    }
    const QGeoCoordinate source = observation.position.coordinate();
    // The coordinate is rebuilt from latitude and longitude alone, so altitude returns only when a
    // vertical accuracy of at most 10 m vouches for it. At 12 m the result is still valid but
    // two-dimensional.
    QGeoCoordinate coordinate(source.latitude(), source.longitude());
    const std::optional<double> vertical = attribute(observation.position, QGeoPositionInfo::VerticalAccuracy);
    if (vertical && finitePositive(*vertical) && (*vertical <= kMaxUsableVerticalAccuracyM) && std::isfinite(source.altitude())) {
        coordinate.setAltitude(source.altitude());
    }
    return coordinate;
}

double GPSObservation::heading(const GPSObservation &observation)
{
    if (!isUsable(observation)) {
        return qQNaN();
    }
    const std::optional<double> direction = attribute(observation.position, QGeoPositionInfo::Direction);
    const std::optional<double> speed = attribute(observation.position, QGeoPositionInfo::GroundSpeed);
    const std::optional<double> directionAccuracy = attribute(observation.position, QGeoPositionInfo::DirectionAccuracy);
    if (!direction || !std::isfinite(*direction) || (*direction < 0) || (*direction > 360)) {
        return qQNaN();
    }
    // Below 0.5 m/s the course is mostly position noise, so a missing or lower speed yields no
    // heading; exactly 0.5 is accepted.
    if (!speed || !std::isfinite(*speed) || (*speed < kMinHeadingSpeedMps)) {
        return qQNaN();
    }
    // Direction accuracy is optional: its absence does not block the heading, but a present value
    // must lie within 0 to 30 degrees.
    if (directionAccuracy && (!std::isfinite(*directionAccuracy) || (*directionAccuracy < 0) || (*directionAccuracy > kMaxHeadingAccuracyDeg))) {
        return qQNaN();
    }
    // Folds 360 onto 0 so that north has a single value.
    return (*direction == 360.0) ? 0.0 : *direction;
}

std::optional<GPSObservation> GPSObservation::forUse(const GPSObservation &observation, GPSObservationUse use)
{
    if (!observation.position.isValid() || (observation.hasFix && !*observation.hasFix) || (observation.fixQuality == GPSFixQuality::NoFix)) {
        return std::nullopt;
    }
    // Raw skips the accuracy limits but not the validity and fix checks above.
    if ((use != GPSObservationUse::Raw) && !isUsable(observation)) {
        return std::nullopt;
    }
    GPSObservation result = observation;
    switch (use) {
    case GPSObservationUse::Position: {
        const QGeoCoordinate coordinate = positionCoordinate(observation);
        result.position.setCoordinate(coordinate);
        // A vertical accuracy without an altitude would describe nothing, so it goes together with
        // the dropped altitude.
        if (coordinate.type() != QGeoCoordinate::Coordinate3D) {
            result.position.removeAttribute(QGeoPositionInfo::VerticalAccuracy);
        }
        break;
    }
    case GPSObservationUse::Heading: {
        const double direction = heading(observation);
        // A rejected heading removes only the direction attributes; the caller still receives the
        // observation and must check whether Direction is present.
        if (std::isfinite(direction)) {
            result.position.setAttribute(QGeoPositionInfo::Direction, direction);
        } else {
            result.position.removeAttribute(QGeoPositionInfo::Direction);
            result.position.removeAttribute(QGeoPositionInfo::DirectionAccuracy);
        }
        break;
    }
    case GPSObservationUse::EllipsoidHeight: {
        QGeoCoordinate coordinate = result.position.coordinate();
        // Prefers the ellipsoid height and otherwise keeps the existing altitude, labelled as mean
        // sea level. Callers must read altitudeReference, since this use does not guarantee an
        // ellipsoid value.
        if (observation.ellipsoidHeight && std::isfinite(*observation.ellipsoidHeight)) {
            coordinate.setAltitude(*observation.ellipsoidHeight);
            result.altitudeReference = AltitudeReference::Ellipsoid;
        } else if (!std::isfinite(coordinate.altitude())) {
            coordinate.setAltitude(qQNaN());
            result.position.removeAttribute(QGeoPositionInfo::VerticalAccuracy);
            result.altitudeReference = AltitudeReference::None;
        } else {
            result.altitudeReference = AltitudeReference::MeanSeaLevel;
        }
        result.position.setCoordinate(coordinate);
        break;
    }
    case GPSObservationUse::Raw:
        break;
    }
    return result;
}
