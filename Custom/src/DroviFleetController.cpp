#include "DroviFleetController.h"

#include <algorithm>

#include "FirmwarePlugin.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviFleetControllerLog, "Drovi.Fleet.DroviFleetController")

DroviFleetController::DroviFleetController(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QAbstractListModel(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _formationPreview(new DroviFormationPreview(this, _scheduler))
    , _statusTask(_scheduler, this)
    , _audit(new DroviFleetAudit(manager, this, _scheduler))
    , _gnssModel(new DroviGnssModel(manager, this, _scheduler))
{
    _preflightController = new DroviPreflightController(manager, this, _scheduler);
    _preflightController->setAudit(_audit);
    (void) connect(_preflightController, &DroviPreflightController::changed, this, &DroviFleetController::operationChanged);
    (void) connect(this, &DroviFleetController::selectionChanged, _preflightController, &DroviPreflightController::invalidate);

    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviFleetController::_vehicleAdded);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviFleetController::_vehicleRemoved);
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
    (void) _statusTask.scheduleRepeating(std::chrono::milliseconds(kStatusIntervalMs), [this]() { _refreshStatus(); });
}

DroviFleetController::~DroviFleetController() = default;

int DroviFleetController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant DroviFleetController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= _rows.size())) {
        return {};
    }
    const Vehicle *const vehicle = _rows.at(index.row()).data();
    if (!vehicle) {
        return {};
    }
    switch (role) {
    case VehicleIdRole:
        return static_cast<int>(vehicle->id());
    case SelectedRole:
        return _selected.contains(static_cast<int>(vehicle->id()));
    case OnlineRole: {
        const VehicleLinkManager *const links = vehicle->vehicleLinkManager();
        return links && !links->communicationLost();
    }
    case ReadyRole:
        return vehicle->isInitialConnectComplete();
    case ArmedRole:
        return vehicle->armed();
    case FlightModeRole:
        return vehicle->flightMode();
    case MissionCountRole: {
        const MissionManager *const missions = vehicle->missionManager();
        if (!missions) {
            return 0;
        }
        const bool homeIsItemZero = vehicle->firmwarePlugin() && vehicle->firmwarePlugin()->missionHasHomeItem();
        const int count = static_cast<int>(missions->missionItems().size()) - (homeIsItemZero ? 1 : 0);
        return std::max(0, count);
    }
    case CurrentItemRole:
        return vehicle->missionManager() ? vehicle->missionManager()->currentIndex() : -1;
    default:
        return {};
    }
}

QHash<int, QByteArray> DroviFleetController::roleNames() const
{
    return {
        {VehicleIdRole, QByteArrayLiteral("vehicleId")},   {SelectedRole, QByteArrayLiteral("selected")},
        {OnlineRole, QByteArrayLiteral("online")},         {ReadyRole, QByteArrayLiteral("ready")},
        {ArmedRole, QByteArrayLiteral("armed")},           {FlightModeRole, QByteArrayLiteral("flightMode")},
        {MissionCountRole, QByteArrayLiteral("missionCount")}, {CurrentItemRole, QByteArrayLiteral("currentItem")},
    };
}

void DroviFleetController::setLeaderId(int vehicleId)
{
    if (busy() || (vehicleId == _leaderId) || !_vehicleById(vehicleId)) {
        return;
    }
    _leaderId = vehicleId;
    _preflightController->invalidate();
    emit leaderChanged();
}

QList<int> DroviFleetController::selectedIds() const
{
    QList<int> ids(_selected.cbegin(), _selected.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DroviFleetController::setSelected(int vehicleId, bool selected)
{
    if (_preflightController->busy() || !_vehicleById(vehicleId) || (_selected.contains(vehicleId) == selected)) {
        return;
    }
    if (selected && (_selected.size() >= kMaximumAircraft)) {
        (void) _setError(tr("Select no more than %1 aircraft.").arg(kMaximumAircraft));
        return;
    }
    cancelPreparedAction();
    if (selected) {
        _selected.insert(vehicleId);
    } else {
        _selected.remove(vehicleId);
    }
    _refreshStatus();
    emit selectionChanged();
}

void DroviFleetController::selectAll(bool selected)
{
    if (_preflightController->busy()) {
        return;
    }
    if (selected && (_rows.size() > kMaximumAircraft)) {
        (void) _setError(tr("More than %1 aircraft are online. Select fleet members manually.").arg(kMaximumAircraft));
        return;
    }
    cancelPreparedAction();
    _selected.clear();
    if (selected) {
        for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
            if (vehicle) {
                _selected.insert(static_cast<int>(vehicle->id()));
            }
        }
    }
    _refreshStatus();
    emit selectionChanged();
}

bool DroviFleetController::activate(int vehicleId)
{
    Vehicle *const vehicle = _vehicleById(vehicleId);
    if (!vehicle) {
        return _setError(tr("Aircraft disconnected."));
    }
    _manager->setActiveVehicle(vehicle);
    return true;
}

void DroviFleetController::cancelPreparedAction()
{
    if (_confirmation.isEmpty()) {
        return;
    }
    _confirmation.clear();
    emit operationChanged();
}

bool DroviFleetController::prepareTakeoff()
{
    if (busy() || readbackBusy()) {
        return _setError(tr("Wait for the current operation to finish."));
    }
    _lastError.clear();
    _confirmation.clear();
    emit operationChanged();
    QList<Vehicle *> targets;
    for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
        if (vehicle && _selected.contains(static_cast<int>(vehicle->id()))) {
            targets.append(vehicle.data());
        }
    }
    return _preflightController->prepare(targets);
}

bool DroviFleetController::addSimulatedAircraft()
{
    return _setError(tr("Simulated aircraft are available only in Debug builds."));
}

void DroviFleetController::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle || (_rowOf(vehicle) >= 0)) {
        return;
    }
    const int row = static_cast<int>(_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    _rows.append(vehicle);
    endInsertRows();
    qCDebug(DroviFleetControllerLog) << "Aircraft" << vehicle->id() << "joined the fleet as row" << row;

    if (_leaderId == 0) {
        _leaderId = static_cast<int>(vehicle->id());
        emit leaderChanged();
    }
    _connectVehicle(vehicle);
    emit mapRoutesChanged();
}

void DroviFleetController::_connectVehicle(Vehicle *vehicle)
{
    if (MissionManager *const missions = vehicle->missionManager()) {
        (void) connect(missions, &PlanManager::newMissionItemsAvailable, this, &DroviFleetController::mapRoutesChanged);
        (void) connect(missions, &PlanManager::inProgressChanged, this, [this]() {
            _refreshStatus();
            emit operationChanged();
        });
    }
    (void) connect(vehicle, &Vehicle::homePositionChanged, this, &DroviFleetController::mapRoutesChanged);
    (void) connect(vehicle, &Vehicle::armedChanged, this, &DroviFleetController::_refreshStatus);
    (void) connect(vehicle, &Vehicle::flightModeChanged, this, &DroviFleetController::_refreshStatus);
    (void) connect(vehicle, &Vehicle::initialConnectComplete, this, &DroviFleetController::_refreshStatus);
    if (VehicleLinkManager *const links = vehicle->vehicleLinkManager()) {
        (void) connect(links, &VehicleLinkManager::communicationLostChanged, this, &DroviFleetController::_refreshStatus);
    }
}

void DroviFleetController::_vehicleRemoved(Vehicle *vehicle)
{
    const int row = vehicle ? _rowOf(vehicle) : -1;
    if (row < 0) {
        return;
    }
    // Whatever a prepared action named, the fleet it was confirmed for has changed.
    _confirmation.clear();
    emit operationChanged();

    const int id = static_cast<int>(vehicle->id());
    _selected.remove(id);
    _readback.remove(id);
    if (_leaderId == id) {
        _leaderId = 0;
        emit leaderChanged();
    }
    vehicle->disconnect(this);
    if (MissionManager *const missions = vehicle->missionManager()) {
        missions->disconnect(this);
    }
    if (VehicleLinkManager *const links = vehicle->vehicleLinkManager()) {
        links->disconnect(this);
    }
    beginRemoveRows(QModelIndex(), row, row);
    _rows.removeAt(row);
    endRemoveRows();
    qCDebug(DroviFleetControllerLog) << "Aircraft" << id << "left the fleet";

    emit mapRoutesChanged();
    emit selectionChanged();
    emit operationChanged();
}

void DroviFleetController::_refreshStatus()
{
    if (!_rows.isEmpty()) {
        emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1), {});
    }
}

Vehicle *DroviFleetController::_vehicleById(int vehicleId) const
{
    if (!_manager || (vehicleId <= 0)) {
        return nullptr;
    }
    return _manager->getVehicleById(static_cast<uint>(vehicleId));
}

int DroviFleetController::_rowOf(const Vehicle *vehicle) const
{
    for (int row = 0; row < _rows.size(); ++row) {
        if (_rows.at(row).data() == vehicle) {
            return row;
        }
    }
    return -1;
}

bool DroviFleetController::_setError(const QString &text)
{
    _lastError = text;
    emit operationChanged();
    return false;
}
