#include "RallyPointController.h"

#include "GeoJsonHelper.h"
#include "PlanFileReader.h"
#include "PlanMasterController.h"
#include "AppSettings.h"
#include "MOXMAVLink.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <cmath>

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(RallyPointControllerLog, "PlanManager.RallyPointController")

RallyPointController::RallyPointController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
{
}

RallyPointController::~RallyPointController() = default;

void RallyPointController::setPoints(const QList<RallyPointEntry> &points)
{
    const bool hadItems = containsItems();
    _points = points;
    if (_currentIndex >= count()) {
        _currentIndex = count() - 1;
        emit currentIndexChanged(_currentIndex);
    }
    emit pointsChanged();
    if (hadItems != containsItems()) {
        emit containsItemsChanged();
    }
}

void RallyPointController::addPoint(const QGeoCoordinate &coordinate, int frame)
{
    if (!coordinate.isValid()) {
        qCWarning(RallyPointControllerLog) << "addPoint: invalid coordinate";
        return;
    }
    QGeoCoordinate point = coordinate;
    if (std::isnan(point.altitude())) {
        const Vehicle *vehicle = _masterController->controllerVehicle();
        const bool arduPilot = vehicle && (vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA);
        const bool fixedWing = vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassFixedWing);
        const bool px4 = vehicle && (vehicle->firmwareType() == MAV_AUTOPILOT_PX4);
        double altitude = 0.0;
        if (!px4 && !_points.isEmpty()) {
            altitude = _points.last().coordinate.altitude();
            frame = _points.last().frame;
        } else if (!px4 && (arduPilot || fixedWing) && SettingsManager::instance()->appSettings()) {
            altitude = SettingsManager::instance()->appSettings()->defaultMissionItemAltitude()->rawValue().toDouble();
        }
        point.setAltitude(altitude);
    }
    QList<RallyPointEntry> points = _points;
    points.append({point, frame});
    setPoints(points);
    setCurrentIndex(count() - 1);
    setDirty(true);
}

void RallyPointController::removePoint(int index)
{
    if ((index < 0) || (index >= count())) {
        return;
    }
    QList<RallyPointEntry> points = _points;
    points.removeAt(index);
    setPoints(points);
    setCurrentIndex(count() - 1);
    setDirty(true);
}

void RallyPointController::movePoint(int index, const QGeoCoordinate &coordinate)
{
    if ((index < 0) || (index >= count()) || !coordinate.isValid()) {
        return;
    }
    QList<RallyPointEntry> points = _points;
    const double altitude = points[index].coordinate.altitude();
    points[index].coordinate = QGeoCoordinate(coordinate.latitude(), coordinate.longitude(), altitude);
    if (points != _points) {
        setPoints(points);
        setDirty(true);
    }
}

void RallyPointController::setPointAltitude(int index, double altitude)
{
    if ((index < 0) || (index >= count()) || std::isnan(altitude)) {
        return;
    }
    QList<RallyPointEntry> points = _points;
    points[index].coordinate.setAltitude(altitude);
    if (points != _points) {
        setPoints(points);
        setDirty(true);
    }
}

void RallyPointController::setPointFrame(int index, int frame)
{
    if ((index < 0) || (index >= count())) {
        return;
    }
    if ((frame != MAV_FRAME_GLOBAL) && (frame != MAV_FRAME_GLOBAL_RELATIVE_ALT) && (frame != MAV_FRAME_GLOBAL_TERRAIN_ALT)) {
        qCWarning(RallyPointControllerLog) << "setPointFrame: unsupported frame" << frame;
        return;
    }
    if (_points[index].frame != frame) {
        QList<RallyPointEntry> points = _points;
        points[index].frame = frame;
        setPoints(points);
        setDirty(true);
    }
}

QVariantList RallyPointController::pointList() const
{
    QVariantList list;
    for (const RallyPointEntry &point : _points) {
        list.append(QVariantMap{{QStringLiteral("latitude"), point.coordinate.latitude()},
                                {QStringLiteral("longitude"), point.coordinate.longitude()},
                                {QStringLiteral("altitude"), point.coordinate.altitude()},
                                {QStringLiteral("frame"), point.frame}});
    }
    return list;
}

void RallyPointController::setCurrentIndex(int index)
{
    const int clamped = ((index >= 0) && (index < count())) ? index : ((count() > 0) ? count() - 1 : -1);
    if (clamped != _currentIndex) {
        _currentIndex = clamped;
        emit currentIndexChanged(clamped);
    }
}

QVariantList RallyPointController::coordinates() const
{
    QVariantList list;
    for (const RallyPointEntry &point : _points) {
        list.append(QVariant::fromValue(point.coordinate));
    }
    return list;
}

bool RallyPointController::supported() const
{
    const Vehicle *vehicle = _masterController->managerVehicle();
    return vehicle && (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
}

bool RallyPointController::syncInProgress() const
{
    return _manager && _manager->inProgress();
}

void RallyPointController::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void RallyPointController::save(QJsonObject &json) const
{
    json[QStringLiteral("version")] = PlanFileReader::rallyPointsVersion;
    QJsonArray points;
    for (const RallyPointEntry &point : _points) {
        QJsonValue coordinate;
        GeoJsonHelper::saveGeoJsonCoordinate(point.coordinate, true, coordinate);
        points.append(QJsonObject{{"coordinate", coordinate}, {"frame", point.frame}});
    }
    json[QStringLiteral("points")] = points;
}

void RallyPointController::managerVehicleChanged(Vehicle *managerVehicle)
{
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
    _managerConnections.clear();
    _manager = managerVehicle ? managerVehicle->rallyPointManager() : nullptr;
    if (_manager) {
        _managerConnections = {
            connect(_manager, &PlanManager::loadComplete, this, &RallyPointController::_managerLoadComplete),
            connect(_manager, &PlanManager::sendComplete, this,
                    [this](bool error) {
                        if (!error) {
                            setDirty(false);
                        }
                        emit sendComplete(error);
                    }),
            connect(_manager, &PlanManager::removeAllComplete, this,
                    [this](bool error) {
                        _itemsRequested = false;
                        emit removeAllComplete(error);
                    }),
            connect(_manager, &PlanManager::inProgressChanged, this, &RallyPointController::syncInProgressChanged),
            connect(managerVehicle, &Vehicle::capabilityBitsChanged, this, [this]() { emit supportedChanged(supported()); }),
        };
    }
    emit supportedChanged(supported());
}

void RallyPointController::loadFromVehicle()
{
    if (_masterController->offline() || !_manager || syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::loadFromVehicle called while offline or syncInProgress";
        return;
    }
    _itemsRequested = true;
    _manager->loadFromVehicle();
}

void RallyPointController::sendToVehicle()
{
    if (_masterController->offline() || !_manager || syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::sendToVehicle called while offline or syncInProgress";
        return;
    }
    _manager->sendToVehicle(_points);
}

void RallyPointController::removeAll()
{
    setPoints({});
}

void RallyPointController::removeAllFromVehicle()
{
    if (_masterController->offline() || !_manager || syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::removeAllFromVehicle called while offline or syncInProgress";
        return;
    }
    _itemsRequested = true;
    _manager->removeAll();
}

bool RallyPointController::showPlanFromManagerVehicle()
{
    if (!_manager || _masterController->offline() || syncInProgress()) {
        return true;
    }
    _itemsRequested = true;
    _managerLoadComplete();
    return false;
}

void RallyPointController::_managerLoadComplete()
{
    if (!_masterController->flyView() && !_itemsRequested && containsItems()) {
        emit loadComplete();
        return;
    }
    _itemsRequested = false;
    setPoints(_manager->points());
    setDirty(false);
    emit loadComplete();
}
