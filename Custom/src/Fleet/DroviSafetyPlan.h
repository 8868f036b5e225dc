#pragma once

// Mission safety checks of the fleet tools. validateMission accepts only the mission shape the
// fleet tools can reason about (Home, takeoff, waypoints with optional speed changes, a final
// landing or return to launch) and turns it into a Route of straight three-dimensional segments
// in the north/east frame of a shared reference point; checkSeparation compares such routes pair
// by pair against the horizontal and vertical separation. Stateless; texts are translated in the
// context "DroviSafetyPlan". GUI thread (they read MissionItem objects).

#include "MissionItem.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

#include <cstdint>

namespace DroviSafetyPlan {

constexpr int kMinimumItems = 4;
constexpr int kMaximumItems = 1000;
/// Largest great-circle distance (metres) of a mission point from the aircraft's position.
constexpr double kCheckRadius = 10000.0;
/// Largest number of segment pairs one separation check examines.
constexpr qint64 kMaximumCombinations = 2000000;

/// One straight leg: north/east metres from the reference point, altitudes above mean sea level.
struct Segment {
    double startNorth = 0.0;
    double startEast = 0.0;
    double startAltitude = 0.0;
    double endNorth = 0.0;
    double endEast = 0.0;
    double endAltitude = 0.0;
    int itemIndex = 0;         ///< the mission item at which the segment ends (takeoff is 1)
    bool finalDescent = false; ///< landing or return to launch: no credit for vertical separation
};

/// One aircraft's validated mission as segments in mission order.
struct Route {
    int aircraftId = 0;
    double takeoffAltitude = 0.0; ///< metres above Home, 0 until the takeoff item is read
    QList<Segment> segments;
};

/// One side of a reported conflict.
struct Conflict {
    int aircraftId = 0;
    int segmentIndex = 0; ///< the itemIndex of this side's segment
    double north = 0.0;   ///< end point of this side's segment
    double east = 0.0;
    QString message;
};

/// True when the mission has the accepted shape and every item is within the limits; `route`
/// then holds every segment and `message` is empty. On false `message` says why, `itemIndex` (when
/// given) names the item under check and `route` holds the segments built before it.
bool validateMission(int aircraftId, const QList<MissionItem> &mission, const QGeoCoordinate &position,
                     const QGeoCoordinate &home, const QGeoCoordinate &reference, Route &route, QString &message,
                     int *itemIndex = nullptr);

/// True when some point of `a` and some point of `b` lie less than `horizontal` apart while their
/// altitudes differ by at most `vertical` (any altitude when either is a final descent). Invalid
/// separations or non-finite coordinates count as too close.
bool segmentsConflict(const Segment &a, const Segment &b, double horizontal, double vertical);

/// One message per pair of routes that come too close (at their first conflicting segments), in
/// route order; empty when all pairs are separated. Routes must share one reference point.
/// `conflicts`, when given, receives both sides of every reported pair.
QStringList checkSeparation(const QList<Route> &routes, double horizontal, double vertical,
                            QList<Conflict> *conflicts = nullptr);

} // namespace DroviSafetyPlan
