#pragma once

// The geofence and rally points of a plan as plain values: what the plan file holds, what the
// plan managers send and decode, and what the controllers show.

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

struct GeoFencePolygonEntry
{
    QList<QGeoCoordinate> vertices;
    bool inclusion = true;
    bool operator==(const GeoFencePolygonEntry &other) const = default;
};

struct GeoFenceCircleEntry
{
    QGeoCoordinate center;
    double radius = 0;
    bool inclusion = true;
    bool operator==(const GeoFenceCircleEntry &other) const = default;
};

/// A whole fence.
struct GeoFencePlanData
{
    QList<GeoFencePolygonEntry> polygons;
    QList<GeoFenceCircleEntry> circles;
    QGeoCoordinate breachReturn;
};

/// One rally point: its coordinate and the MAV_FRAME of its altitude (0 absolute, 3 relative to
/// home, 10 above terrain).
struct RallyPointEntry
{
    QGeoCoordinate coordinate;
    int frame = 3;
    bool operator==(const RallyPointEntry &other) const = default;
};
