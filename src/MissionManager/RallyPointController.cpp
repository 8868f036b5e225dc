#include "RallyPointController.h"

#include "GeoJsonHelper.h"
#include "PlanFileReader.h"
#include "PlanMasterController.h"
#include "Vehicle.h"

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
    emit pointsChanged();
    if (hadItems != containsItems()) {
        emit containsItemsChanged();
    }
}

void RallyPointController::addPoint(const QGeoCoordinate &coordinate, int frame)
{
    QList<RallyPointEntry> points = _points;
    points.append({coordinate, frame});
    setPoints(points);
    setDirty(true);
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
