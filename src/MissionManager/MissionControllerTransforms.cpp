// Moving the whole mission: to a new home, by an offset in metres, or turned about home.

#include "MissionController.h"

#include "MissionSettingsItem.h"
#include "QmlObjectListModel.h"
#include "VisualMissionItem.h"

#include <cmath>

namespace MissionTransformsDetail {

// Shifts in metres and turns in degrees no larger than this count as zero. A move of one
// millimetre (1e-3) is far above it and is carried out.
constexpr double transformTolerance = 1e-12;

// Chooses the items that move horizontally. The flags only let in takeoff and landing items that
// also pass the first two conditions, so a takeoff item without a coordinate is left out even when
// withTakeoff is set.
bool takesPart(const VisualMissionItem *item, bool withTakeoff, bool withLanding)
{
    return item->specifiesCoordinate() && !item->isStandaloneCoordinate() && (withTakeoff || !item->isTakeoffItem())
           && (withLanding || !item->isLandCommand());
}

} // namespace MissionTransformsDetail

using namespace MissionTransformsDetail;

void MissionController::repositionMission(const QGeoCoordinate &newHome, bool repositionTakeoffItems, bool repositionLandingItems)
{
    finishTakingIn();
    if (!newHome.isValid()) {
        qCWarning(MissionControllerLog) << "Cannot reposition mission to an invalid coordinate";
        return;
    }
    MissionSettingsItem *settings = settingsItem();
    if (!settings || !settings->coordinate().isValid()) {
        qCWarning(MissionControllerLog) << "Cannot reposition mission while home is invalid";
        return;
    }
    // A copy taken before the loop, which starts at index 0 and moves items as it goes: each
    // distance and azimuth must be measured from the home that held before the first move.
    const QGeoCoordinate oldHome = settings->coordinate();
    for (int i = 0; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        if (!takesPart(item, repositionTakeoffItems, repositionLandingItems) || !item->coordinate().isValid()) {
            continue;
        }
        const double distance = oldHome.distanceTo(item->coordinate());
        const double azimuth = oldHome.azimuthTo(item->coordinate());
        item->setCoordinate(newHome.atDistanceAndAzimuth(distance, azimuth));
    }
    _visualItems->setDirty(true);
}

void MissionController::offsetMission(double eastMeters, double northMeters, double upMeters, bool offsetTakeoffItems, bool offsetLandingItems)
{
    finishTakingIn();
    if ((std::abs(eastMeters) > transformTolerance) || (std::abs(northMeters) > transformTolerance)) {
        // The shift becomes one compass leg: atan2 with east first gives the angle clockwise from
        // north. East 3 and north 4 give 5 m at about 36.87 degrees; east -10 and north 0 give 10
        // m at -90, due west.
        const double distance = std::sqrt((northMeters * northMeters) + (eastMeters * eastMeters));
        const double azimuth = (distance > transformTolerance) ? std::atan2(eastMeters, northMeters) * 57.29577951308232 : 0.0;
        for (int i = 0; i < _visualItems->count(); i++) {
            auto *item = _visualItems->value<VisualMissionItem *>(i);
            if (takesPart(item, offsetTakeoffItems, offsetLandingItems) && item->coordinate().isValid()) {
                item->setCoordinate(item->coordinate().atDistanceAndAzimuth(distance, azimuth));
            }
        }
        _visualItems->setDirty(true);
    }
    if (std::abs(upMeters) > transformTolerance) {
        // Starts at 1, unlike the horizontal shift, so the first item keeps its altitude.
        for (int i = 1; i < _visualItems->count(); i++) {
            auto *item = _visualItems->value<VisualMissionItem *>(i);
            if ((!offsetTakeoffItems && item->isTakeoffItem()) || (!offsetLandingItems && item->isLandCommand())) {
                continue;
            }
            // Wider than takesPart: items that have only an altitude are raised too, and
            // standalone coordinates are not excluded.
            if (!(item->specifiesCoordinate() || item->specifiesAltitudeOnly())) {
                continue;
            }
            const double altitude = item->editableAltitude();
            if (!std::isnan(altitude)) {
                item->applyNewAltitude(altitude + upMeters);
            }
        }
        _visualItems->setDirty(true);
    }
}

void MissionController::rotateMission(double degreesCW, bool rotateTakeoffItems, bool rotateLandingItems)
{
    finishTakingIn();
    if (std::abs(degreesCW) <= transformTolerance) {
        return;
    }
    MissionSettingsItem *settings = settingsItem();
    if (!settings || !settings->coordinate().isValid()) {
        qCWarning(MissionControllerLog) << "Cannot rotate mission while home is invalid";
        return;
    }
    const QGeoCoordinate home = settings->coordinate();
    for (int i = 1; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        if (!takesPart(item, rotateTakeoffItems, rotateLandingItems) || !item->coordinate().isValid()) {
            continue;
        }
        const double distance = home.distanceTo(item->coordinate());
        // An item lying on home has no direction to turn and stays put. For the others the sum may
        // pass 360: an item at 350 degrees turned by 20 gets 370, the same direction as 10.
        if (distance > transformTolerance) {
            item->setCoordinate(home.atDistanceAndAzimuth(distance, home.azimuthTo(item->coordinate()) + degreesCW));
        }
    }
    _visualItems->setDirty(true);
}
