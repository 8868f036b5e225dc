/*
 * Holds a box as two corners and derives its centre, outline and size from them on each call, with
 * nothing cached. The corners are public and can be changed directly, so the derived methods first
 * ask isValid() and give an empty or zero result for a box that has not been filled.
 */
#include "MOXGeoBoundingCube.h"

#include <QtCore/QtMath>


MOXGeoBoundingCube::MOXGeoBoundingCube(QObject *parent)
    : QObject(parent)
{
    reset();
}

MOXGeoBoundingCube::MOXGeoBoundingCube(const QGeoCoordinate &nw, const QGeoCoordinate &se, QObject *parent)
    : QObject(parent)
    , pointNW(nw)
    , pointSE(se)
{
}

MOXGeoBoundingCube::MOXGeoBoundingCube(const MOXGeoBoundingCube &other, QObject *parent)
    : QObject(parent)
    , pointNW(other.pointNW)
    , pointSE(other.pointSE)
{
}

MOXGeoBoundingCube &MOXGeoBoundingCube::operator=(const MOXGeoBoundingCube &other)
{
    pointNW = other.pointNW;
    pointSE = other.pointSE;
    return *this;
}

// Each extreme starts at the opposite limit. Growing by a first point at latitude 47, longitude 8
// and altitude 400 gives max(-90, 47) = 47, min(180, 8) = 8 and min(1000000, 400) = 400 for the
// north-west corner.
void MOXGeoBoundingCube::reset()
{
    pointNW = QGeoCoordinate(kMinLat, kMaxLon, kMaxAlt);
    pointSE = QGeoCoordinate(kMaxLat, kMinLon, kMinAlt);
}

bool MOXGeoBoundingCube::isValid() const
{
    // Any one value still at its reset limit makes the box invalid, so a box grown in latitude and
    // longitude but not in altitude does not pass.
    return pointNW.isValid() && pointSE.isValid() && pointNW.latitude() != kMinLat && pointSE.latitude() != kMaxLat
           && pointNW.longitude() != kMaxLon && pointSE.longitude() != kMinLon && pointNW.altitude() < kMaxAlt
           && pointSE.altitude() > kMinAlt;
}

QGeoCoordinate MOXGeoBoundingCube::center() const
{
    if (!isValid()) {
        return QGeoCoordinate();
    }
    return QGeoCoordinate((pointNW.latitude() + pointSE.latitude()) / 2.0, (pointNW.longitude() + pointSE.longitude()) / 2.0,
                          (pointNW.altitude() + pointSE.altitude()) / 2.0);
}

QList<QGeoCoordinate> MOXGeoBoundingCube::polygon2D(double clipTo) const
{
    QList<QGeoCoordinate> ring;
    if (!isValid()) {
        return ring;
    }
    QGeoCoordinate nw = pointNW;
    QGeoCoordinate se = pointSE;
    if (clipTo > 0.0 && clipTo < area()) {
        const QGeoCoordinate middle = center();
        // Distance from the centre to a corner of the square: 4 km² has sides of 2 km, so half a
        // side is 1 km and the corner lies about 1414 m away, at bearings 315 and 135.
        const double halfDiagonalMeters = (qSqrt(clipTo) / 2.0) * M_SQRT2 * 1000.0;
        nw = middle.atDistanceAndAzimuth(halfDiagonalMeters, 315.0);
        se = middle.atDistanceAndAzimuth(halfDiagonalMeters, 135.0);
    }
    // The ring is flat. Unclipped it lies at the south-east corner's altitude; clipped, at the
    // centre's, which atDistanceAndAzimuth() carries over.
    const double altitude = se.altitude();
    ring.append(QGeoCoordinate(nw.latitude(), nw.longitude(), altitude));
    ring.append(QGeoCoordinate(nw.latitude(), se.longitude(), altitude));
    ring.append(QGeoCoordinate(se.latitude(), se.longitude(), altitude));
    ring.append(QGeoCoordinate(se.latitude(), nw.longitude(), altitude));
    ring.append(QGeoCoordinate(nw.latitude(), nw.longitude(), altitude));
    return ring;
}

double MOXGeoBoundingCube::width() const
{
    if (!isValid()) {
        return 0.0;
    }
    return pointNW.distanceTo(QGeoCoordinate(pointNW.latitude(), pointSE.longitude()));
}

double MOXGeoBoundingCube::height() const
{
    if (!isValid()) {
        return 0.0;
    }
    return pointNW.distanceTo(QGeoCoordinate(pointSE.latitude(), pointNW.longitude()));
}

double MOXGeoBoundingCube::area() const
{
    if (!isValid()) {
        return 0.0;
    }
    return (width() / 1000.0) * (height() / 1000.0);
}

double MOXGeoBoundingCube::radius() const
{
    if (!isValid()) {
        return 0.0;
    }
    // distanceTo() ignores altitude, so this is half the ground diagonal.
    return pointNW.distanceTo(pointSE) / 2.0;
}
