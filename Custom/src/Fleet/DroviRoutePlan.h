#pragma once

// Stateless fleet geometry on missions: the slots of the formation templates, conversions between
// geographic coordinates and north/east metres on the WGS-84 local tangent plane of an origin,
// the translation of a leader's mission into a follower's, and the comparison of an uploaded
// mission with what an aircraft read back. Functions work on value copies and never change the
// lists they are given. User texts are translated in the context "DroviRoutePlan".
// GUI thread (they touch MissionItem objects).

#include "MissionItem.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

namespace DroviRoutePlan {

/// Formation shapes as the route panel offers them.
enum Shape {
    InitialPositions = 0, ///< no template: offsets come from the aircraft's current positions
    LineAbreast = 1,
    Triangle = 2,
    Rectangle = 3,
    Circle = 4,
};

constexpr int kMinimumSlots = 2;
constexpr int kMaximumSlots = 16;
/// How far (metres) any translated point may lie from the leader's Home.
constexpr double kTranslationRadius = 10000.0;

/// What the operator chose for a formation.
struct FormationParameters {
    int shape = LineAbreast;
    double forwardSpacing = 20.0; ///< metres between rows, front to back; the radius of the circle
    double sideSpacing = 20.0;    ///< metres between aircraft side by side
    double altitudeStep = 0.0;    ///< metres added per slot
    double heading = 0.0;         ///< degrees the formation faces, 0 north, 90 east
};

/// One slot's displacement from the leader, metres.
struct Offset {
    double north = 0.0;
    double east = 0.0;
    double up = 0.0;
};

/// A displacement chosen by the operator; when not present the translation measures it.
struct OffsetOverride {
    double north = 0.0;
    double east = 0.0;
    double up = 0.0;
    bool present = false;
};

/// One offset per slot (slot 0, the leader, at 0/0/0), or an empty list with `errorText` set.
QList<Offset> formationOffsets(int count, const FormationParameters &parameters, QString &errorText);

/// (north, east) metres of `point` from `origin`, both taken at altitude 0.
QPair<double, double> localOffset(const QGeoCoordinate &point, const QGeoCoordinate &origin);

/// The point `north`/`east` metres from `origin` on the ellipsoid, with altitude 0.
QGeoCoordinate offsetToCoordinate(double north, double east, const QGeoCoordinate &origin);

/// The leader's mission shifted to a follower and re-based on the follower's Home. Positions are
/// the aircraft's current GPS positions. Empty, with `errorText` set, when the mission cannot be
/// translated; callers treat an empty result as failure.
QList<MissionItem> translateMission(const QList<MissionItem> &leaderItems, const QGeoCoordinate &leaderPosition,
                                    const QGeoCoordinate &followerPosition, const QGeoCoordinate &leaderHome,
                                    const QGeoCoordinate &followerHome, QString &errorText,
                                    const OffsetOverride &offsetOverride = {});

/// The compared fields of one item (command, frame, continuation, the seven parameters), read
/// once: a record checked again and again is read from these instead of its facts.
struct ItemValues {
    int command = 0;
    int frame = 0;
    bool autoContinue = false;
    double params[7] = {};
};
ItemValues itemValues(const MissionItem &item);
QList<ItemValues> itemValues(const QList<MissionItem> &items);

/// Empty when `readBack` holds what was uploaded (Home position, frame and command aside),
/// otherwise one sentence describing the first difference. `itemIndex`, when given, is -1 unless
/// an item differs, then that item's index.
QString compareMissions(const QList<MissionItem> &uploaded, const QList<MissionItem *> &readBack, int *itemIndex = nullptr);

/// True when compareMissions finds no difference.
bool missionsMatch(const QList<MissionItem> &uploaded, const QList<MissionItem *> &readBack);
/// The same, against an uploaded record's values read once.
QString compareMissions(const QList<ItemValues> &uploaded, const QList<MissionItem *> &readBack, int *itemIndex = nullptr);
bool missionsMatch(const QList<ItemValues> &uploaded, const QList<MissionItem *> &readBack);

} // namespace DroviRoutePlan
