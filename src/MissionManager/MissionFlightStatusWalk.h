#pragma once

// Where the mission controller's walk through the items for their flight status stands: the
// running status and what it keeps of the last item flown through, and how far the walk has
// come. A walk over a large plan goes on over several passes of the event loop; one over a
// plan that changes its list meanwhile is given up and started again.

#include "EventLoopShare.h"
#include "MissionFlightStatus.h"

#include <QtPositioning/QGeoCoordinate>

#include <vector>

class MissionSettingsItem;
class VisualMissionItem;

struct MissionFlightStatusWalk
{
    /// The items walked for their times and distances, then for their place in the height profile.
    enum class Stage { Items, Profile };

    /// Each item's place in the profile, as the walk found it: whether it has a coordinate, and
    /// its entry altitude.
    struct ProfilePoint
    {
        bool specifiesCoordinate = false;
        double altitude = 0.0;
    };

    // Read once when the walk starts.
    MissionSettingsItem *settings = nullptr;
    int vehicleClass = 0;
    bool showGimbalOnlyWhenSet = false;
    double ascentSpeed = 3.0;
    double descentSpeed = 1.0;
    bool homePositionValid = false;

    MissionFlightStatus status;
    // What the walk needs of the last item flown through, read once when it becomes the last
    // one (each read of an item's value goes through its facts).
    VisualMissionItem *lastFlyThrough = nullptr;
    QGeoCoordinate lastExit;
    double lastExitAlt = 0.0;
    bool lastIsLand = false;
    bool linkStartToHome = false;
    bool foundRTL = false;
    bool foundLand = false;
    bool firstCoordinateItem = true;
    double totalHorizontalDistance = 0.0;
    std::vector<ProfilePoint> profile;

    Stage stage = Stage::Items;
    /// The next item of the stage.
    qsizetype next = 0;
    /// A request came while the walk went on: another walk follows this one.
    bool again = false;
    /// The list gained, lost or reordered items while the walk went on.
    bool listChanged = false;
    EventLoopShare::GiveWay giveWay;
};
