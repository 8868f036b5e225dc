/*
 * Ties a takeoff command to two places: the takeoff point, held by the item itself, and the launch
 * point, held as the coordinate of the mission settings item. Each constructor goes through
 * _init(), which finds a home position and places a new item, while an item made for loading gets
 * its state later from load(). _launchTakeoffAtSameLocation decides how the two places move
 * together: while it is set, moving the takeoff point through setCoordinate() carries the launch
 * point along. Code here that must place only the takeoff point calls
 * SimpleMissionItem::setCoordinate() directly.
 */
#include "TakeoffMissionItem.h"

#include "FirmwarePlugin.h"
#include "MOXMAVLink.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionSettingsItem.h"
#include "MultiVehicleManager.h"
#include "PlanViewSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QtMath>

#include <cmath>
#include <limits>

namespace TakeoffMissionItemDetail {

constexpr int cmdNavTakeoff = 22; // MAV_CMD_NAV_TAKEOFF

// Gives 0 until the settings are initialised; setLaunchCoordinate() then puts a VTOL takeoff point
// on the launch point itself.
double vtolTransitionDistance()
{
    SettingsManager *manager = SettingsManager::instance();
    if (manager && manager->initialized()) {
        return manager->planViewSettings()->vtolTransitionDistance()->rawValue().toDouble();
    }
    return 0.0;
}

} // namespace TakeoffMissionItemDetail

TakeoffMissionItem::TakeoffMissionItem(int command, PlanMasterController *masterController, bool flyView,
                                       MissionSettingsItem *settingsItem)
    : SimpleMissionItem(masterController, flyView, false /* forLoad */)
    , _settingsItem(settingsItem)
{
    // Must come before _init(), which reads the command to tell whether the item has a coordinate
    // and whether it is a multicopter takeoff.
    setCommand(command);
    _init(false);
}

TakeoffMissionItem::TakeoffMissionItem(const MissionItem &missionItem, PlanMasterController *masterController, bool flyView,
                                       MissionSettingsItem *settingsItem)
    : SimpleMissionItem(masterController, flyView, missionItem)
    , _settingsItem(settingsItem)
{
    // The vehicle's (or a text file's) item is taken as it is: its takeoff point stays, also
    // where the command specifies none (a copter takes off where it stands, and its planner may
    // have written any position there). Only a new item is placed at home.
    _init(false, false);
}

TakeoffMissionItem::TakeoffMissionItem(PlanMasterController *masterController, bool flyView, MissionSettingsItem *settingsItem)
    : SimpleMissionItem(masterController, flyView, true /* forLoad */)
    , _settingsItem(settingsItem)
{
    // The item has no content yet, so _init() stops early and load() works out the same-location
    // flag.
    _init(true);
}

// Gives false, not an error, when there is no command tree or the tree does not know the command.
bool TakeoffMissionItem::isTakeoffCommand(int command)
{
    MissionCommandTree *tree = MissionCommandTree::instance();
    if (!tree) {
        return false;
    }
    // The base list: no vehicle narrows it.
    const MissionCommandUIInfo *info = tree->getUIInfo(nullptr, 0, command);
    return info && info->isTakeoffCommand();
}

// All parts must hold: with no vehicle or no firmware plugin the answer is false, and so it is for
// any takeoff command other than 22, even on a firmware with the capability.
bool TakeoffMissionItem::_multicopterTakeoff() const
{
    return (command() == TakeoffMissionItemDetail::cmdNavTakeoff) && _controllerVehicle && _controllerVehicle->firmwarePlugin()
        && _controllerVehicle->firmwarePlugin()->hasCapabilities(_controllerVehicle, FirmwarePlugin::VtolMulticopterTakeoffBit);
}

QString TakeoffMissionItem::commandDescription() const
{
    if (_multicopterTakeoff()) {
        return tr("Take off vertically and continue the mission in multicopter mode.");
    }
    return SimpleMissionItem::commandDescription();
}

QString TakeoffMissionItem::commandName() const
{
    if (_multicopterTakeoff()) {
        return tr("Multicopter takeoff");
    }
    return SimpleMissionItem::commandName();
}

double TakeoffMissionItem::specifiedFlightSpeed() const { return std::numeric_limits<double>::quiet_NaN(); }
double TakeoffMissionItem::specifiedGimbalYaw() const { return std::numeric_limits<double>::quiet_NaN(); }
double TakeoffMissionItem::specifiedGimbalPitch() const { return std::numeric_limits<double>::quiet_NaN(); }

// No copy is kept here, so a change of the planned home shows at once; without a settings item the
// result is an invalid coordinate.
QGeoCoordinate TakeoffMissionItem::launchCoordinate() const
{
    return _settingsItem ? _settingsItem->coordinate() : QGeoCoordinate();
}

// Falls back to the launch point while the takeoff has no valid coordinate; if neither is valid
// the result is invalid too.
QGeoCoordinate TakeoffMissionItem::markerCoordinate() const
{
    const QGeoCoordinate coordinate = VisualMissionItem::markerCoordinate();
    return (coordinate.isValid() || !isTakeoffItem()) ? coordinate : launchCoordinate();
}

void TakeoffMissionItem::_init(bool forLoad, bool placeAtHome)
{
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/SimpleItemEditor.qml");
    if (_settingsItem) {
        (void) connect(_settingsItem, &VisualMissionItem::coordinateChanged, this, &TakeoffMissionItem::launchCoordinateChanged);
    }

    // In the fly view only the flag is worked out: no home is looked up, nothing is placed and the
    // wizard is not started.
    if (_flyView) {
        _initLaunchTakeoffAtSameLocation();
        return;
    }

    // The plan's own home comes first. Only when it is invalid does the active vehicle's home
    // serve, and it is then stored in the settings item so that the plan has a launch point.
    QGeoCoordinate homePosition = _settingsItem ? _settingsItem->coordinate() : QGeoCoordinate();
    if (!homePosition.isValid()) {
        MultiVehicleManager *manager = MultiVehicleManager::instance();
        if (Vehicle *activeVehicle = manager ? manager->activeVehicle() : nullptr) {
            homePosition = activeVehicle->homePosition();
            if (homePosition.isValid() && _settingsItem) {
                _settingsItem->setCoordinate(homePosition);
            }
        }
    }

    if (forLoad) {
        return;
    }

    // The flag must be settled first, because the placement below depends on it.
    _initLaunchTakeoffAtSameLocation();
    if (placeAtHome && _launchTakeoffAtSameLocation && homePosition.isValid()) {
        // The base setter is used because the override would write the position back to the
        // settings item.
        SimpleMissionItem::setCoordinate(homePosition);
    }
    if (!homePosition.isValid() || _isVehicleClass(MOXMAVLink::VehicleClassFixedWing)) {
        // The editor asks the user to place the item.
        _setWizardModeSilently(true);
    }
    // Settling the flag and placing the item can mark it dirty, but a newly made item starts
    // without changes.
    setDirty(false);
}

void TakeoffMissionItem::_initLaunchTakeoffAtSameLocation()
{
    // Stays true for a command without a coordinate, and for a multi-rotor while either place is
    // still invalid.
    bool sameLocation = true;
    if (specifiesCoordinate()) {
        if (_isVehicleClass(MOXMAVLink::VehicleClassFixedWing)
            || (_isVehicleClass(MOXMAVLink::VehicleClassVTOL) && !_multicopterTakeoff())) {
            sameLocation = false;
        } else {
            const QGeoCoordinate takeoff = coordinate();
            const QGeoCoordinate launch = launchCoordinate();
            if (takeoff.isValid() && launch.isValid()) {
                // The comparison is exact and leaves altitude out: a difference of 0.000001
                // degrees already separates the two places.
                sameLocation = (takeoff.latitude() == launch.latitude()) && (takeoff.longitude() == launch.longitude());
            }
        }
    }
    setLaunchTakeoffAtSameLocation(sameLocation);
}

void TakeoffMissionItem::setLaunchTakeoffAtSameLocation(bool launchTakeoffAtSameLocation)
{
    if (_launchTakeoffAtSameLocation == launchTakeoffAtSameLocation) {
        return;
    }
    _launchTakeoffAtSameLocation = launchTakeoffAtSameLocation;
    // Joining the places moves the launch point to the takeoff point. An invalid takeoff point is
    // refused by setLaunchCoordinate() and leaves the launch point alone. Separating them moves
    // neither.
    if (_launchTakeoffAtSameLocation) {
        setLaunchCoordinate(coordinate());
    }
    emit launchTakeoffAtSameLocationChanged(_launchTakeoffAtSameLocation);
    _markDirty();
}

void TakeoffMissionItem::setLaunchCoordinate(const QGeoCoordinate &launchCoordinate)
{
    if (!launchCoordinate.isValid()) {
        return;
    }
    if (_settingsItem) {
        _settingsItem->setCoordinate(launchCoordinate);
    }
    if (coordinate().isValid()) {
        // Moving the launch point never moves a placed takeoff point.
        return;
    }

    QGeoCoordinate takeoffCoordinate;
    if (_launchTakeoffAtSameLocation) {
        takeoffCoordinate = launchCoordinate;
    } else {
        // The transition distance serves a VTOL, and a fixed-wing whose relative altitude is 0.
        // Otherwise a fixed-wing distance follows its altitude: 50 m relative gives 50 / tan(30°),
        // about 87 m, and 50 in another frame gives 75 m.
        double distance = TakeoffMissionItemDetail::vtolTransitionDistance();
        if (_isVehicleClass(MOXMAVLink::VehicleClassFixedWing)) {
            const double takeoffAltitude = altitudeValue();
            if (altitudeFrame() == MOXAltitudeFrame::AltitudeFrameRelative) {
                if (takeoffAltitude != 0.0) {
                    // A 30 degree climb-out.
                    distance = takeoffAltitude / std::tan(qDegreesToRadians(30.0));
                }
            } else {
                distance = takeoffAltitude * 1.5;
            }
        }
        // Azimuth 0 puts the point due north of the launch point.
        takeoffCoordinate = launchCoordinate.atDistanceAndAzimuth(distance, 0.0);
    }
    SimpleMissionItem::setCoordinate(takeoffCoordinate);
}

void TakeoffMissionItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // An unchanged position ends here, so the launch point is not written either.
    if (this->coordinate() == coordinate) {
        return;
    }
    SimpleMissionItem::setCoordinate(coordinate);
    if (_launchTakeoffAtSameLocation && _settingsItem) {
        // The launch point follows the takeoff point.
        _settingsItem->setCoordinate(coordinate);
    }
}

bool TakeoffMissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    const bool success = SimpleMissionItem::load(json, sequenceNumber, errorString);
    if (success) {
        // Needs the loaded command and coordinate, and compares with the launch point as it is
        // now; a home set later does not work the flag out again.
        _initLaunchTakeoffAtSameLocation();
    }
    _setWizardModeSilently(false);
    return success;
}

bool TakeoffMissionItem::load(QTextStream &loadStream)
{
    const bool success = SimpleMissionItem::load(loadStream);
    if (success) {
        _initLaunchTakeoffAtSameLocation();
    }
    // The wizard ends after a failed load as well, and without a signal.
    _setWizardModeSilently(false);
    return success;
}
