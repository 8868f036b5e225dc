/*
 * Keeps up to two picked points and derives distance, bearing, path and text from them on each
 * read, so no stored result can fall out of step. start, stop, clear and pick change the points
 * through _setPoints, which emits pointsChanged. B is set only while A is set.
 */
#include "DroviMapMeasurement.h"

#include <QtCore/QLocale>

#include <cmath>
#include <limits>

namespace {

// Drops the altitude, so picked and intermediate points are plain latitude and longitude.
QGeoCoordinate horizontal(const QGeoCoordinate &coordinate)
{
    return QGeoCoordinate(coordinate.latitude(), coordinate.longitude());
}

} // namespace

DroviMapMeasurement::DroviMapMeasurement(QObject *parent)
    : QObject(parent)
{
}

double DroviMapMeasurement::distance() const
{
    return complete() ? _pointA.distanceTo(_pointB) : std::numeric_limits<double>::quiet_NaN();
}

double DroviMapMeasurement::bearing() const
{
    const double meters = distance();
    // NaN needs its own test, because NaN <= 0.0 is false and would let an incomplete measurement
    // through.
    if (std::isnan(meters) || meters <= 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double azimuth = std::fmod(_pointA.azimuthTo(_pointB), 360.0);
    // fmod keeps the sign of its first operand, so an azimuth of -90 arrives here as -90 and
    // leaves as 270.
    if (azimuth < 0.0) {
        azimuth += 360.0;
    }
    return azimuth;
}

QList<QGeoCoordinate> DroviMapMeasurement::measurementPath(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    if (!from.isValid() || !to.isValid()) {
        return {};
    }
    const double meters = from.distanceTo(to);
    // Rounding up keeps each stretch within segmentLengthMeters: 120 km gives ceil(2.4) = 3
    // segments of 40 km. Equal points give 0, raised to 1 to match the two ends.
    const int segments = std::max(1, static_cast<int>(std::ceil(meters / segmentLengthMeters)));
    const double azimuth = from.azimuthTo(to);
    QList<QGeoCoordinate> points;
    points.reserve(segments + 1);
    points.append(from);
    for (int i = 1; i < segments; i++) {
        points.append(horizontal(from.atDistanceAndAzimuth(meters * i / segments, azimuth)));
    }
    // The end is appended as given, not computed, so the path finishes exactly on it.
    points.append(to);
    return points;
}

QVariantList DroviMapMeasurement::points() const
{
    QVariantList result;
    if (_pointA.isValid()) {
        result.append(QVariant::fromValue(_pointA));
    }
    if (_pointB.isValid()) {
        result.append(QVariant::fromValue(_pointB));
    }
    return result;
}

QVariantList DroviMapMeasurement::path() const
{
    QVariantList result;
    for (const QGeoCoordinate &point : measurementPath(_pointA, _pointB)) {
        result.append(QVariant::fromValue(point));
    }
    return result;
}

QString DroviMapMeasurement::statusText() const
{
    if (complete()) {
        const double azimuth = bearing();
        // Two equal points are complete but have no direction, so a dash stands beside 0.00 m.
        const QString bearingText = std::isnan(azimuth) ? QStringLiteral("\u2014") : QString::number(azimuth, 'f', 1);
        return tr("Distance %1 m \u00B7 Initial bearing %2\u00B0").arg(QString::number(distance(), 'f', 2), bearingText);
    }
    if (_pointA.isValid()) {
        return tr("Select endpoint B on the map");
    }
    return tr("Select start point A on the map");
}

void DroviMapMeasurement::start()
{
    _setPoints(QGeoCoordinate(), QGeoCoordinate());
    if (!_active) {
        _active = true;
        emit activeChanged();
    }
}

void DroviMapMeasurement::stop()
{
    _setPoints(QGeoCoordinate(), QGeoCoordinate());
    if (_active) {
        _active = false;
        emit activeChanged();
    }
}

void DroviMapMeasurement::clear()
{
    _setPoints(QGeoCoordinate(), QGeoCoordinate());
}

void DroviMapMeasurement::pick(const QGeoCoordinate &coordinate)
{
    if (!_active || !coordinate.isValid()) {
        return;
    }
    const QGeoCoordinate point = horizontal(coordinate);
    if (!_pointA.isValid() || complete()) {
        _setPoints(point, QGeoCoordinate());
    } else {
        _setPoints(_pointA, point);
    }
}

void DroviMapMeasurement::_setPoints(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    // Unchanged points emit nothing, so clearing an empty measurement is silent.
    if (a == _pointA && b == _pointB && a.isValid() == _pointA.isValid() && b.isValid() == _pointB.isValid()) {
        return;
    }
    _pointA = a;
    _pointB = b;
    emit pointsChanged();
}
