/*
 * Keeps a live list of the connected aircraft and routes the operator's selection, leader choice
 * and fleet requests to the controllers that carry them out. Vehicle signals funnel into
 * _refreshStatus, which settles batch results, announces the rows and decides whether the
 * repeating tick is still needed. Selection, read-back and start positions are keyed by vehicle id
 * beside the rows, so _vehicleRemoved has to clear each of them. A changed selection or leader
 * invalidates what the route and preflight controllers had worked out for the former one. Requests
 * that start an operation are refused while another is running, and the reason goes to lastError.
 */
#include "DroviFleetController.h"

#include <algorithm>

#include "FirmwarePlugin.h"
#include "Fleet/DroviFleetMapRoutes.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QMetaMethod>

MOX_LOGGING_CATEGORY(DroviFleetControllerLog, "Drovi.Fleet.DroviFleetController")

DroviFleetController::DroviFleetController(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QAbstractListModel(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _formationPreview(new DroviFormationPreview(this, _scheduler))
    , _statusTask(_scheduler, this)
    , _audit(new DroviFleetAudit(manager, this, _scheduler))
    , _gnssModel(new DroviGnssModel(manager, this, _scheduler))
    , _routeController(new DroviRouteController(manager, this, _scheduler))
{
    (void) connect(_routeController, &DroviRouteController::changed, this, &DroviFleetController::operationChanged);
    (void) connect(this, &DroviFleetController::selectionChanged, _routeController, &DroviRouteController::invalidate);
    _preflightController = new DroviPreflightController(manager, this, _scheduler);
    // The preflight controller gets the same journal this controller exposes as audit, so there is
    // one journal for the fleet.
    _preflightController->setAudit(_audit);
    (void) connect(_preflightController, &DroviPreflightController::changed, this, &DroviFleetController::operationChanged);
    (void) connect(this, &DroviFleetController::selectionChanged, _preflightController, &DroviPreflightController::invalidate);

    // The signals are connected first and the vehicles already present are adopted after;
    // _vehicleAdded ignores a vehicle that has a row, so meeting one twice does no harm.
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviFleetController::_vehicleAdded);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviFleetController::_vehicleRemoved);
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
    // No view can be connected to dataChanged yet and no result exists, so the tick stays off
    // until connectNotify or a batch action needs it.
    _updateStatusTick();
}

DroviFleetController::~DroviFleetController() = default;

int DroviFleetController::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children, so a valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant DroviFleetController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= _rows.size())) {
        return {};
    }
    // The row holds a QPointer, which turns null if the vehicle is destroyed while its row still
    // exists; such a row answers every role with an empty value.
    const Vehicle *const vehicle = _rows.at(index.row()).data();
    if (!vehicle) {
        return {};
    }
    switch (role) {
    case VehicleIdRole:
        return static_cast<int>(vehicle->id());
    case SelectedRole:
        return _selected.contains(static_cast<int>(vehicle->id()));
    // An aircraft without a link manager counts as offline.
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
        // Some firmware stores the home position as mission item 0, which is not a waypoint to
        // count. Five items then give 4, while an empty list gives 0 - 1 = -1, which the max below
        // turns into 0.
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
    // An unknown id, the current leader or a running operation is ignored without an error text,
    // so callers that need to know must compare leaderId afterwards.
    if (busy() || (vehicleId == _leaderId) || !_vehicleById(vehicleId)) {
        return;
    }
    _leaderId = vehicleId;
    // Both controllers drop their work before leaderChanged goes out, so a listener never sees the
    // new leader beside a plan made for the old one.
    _routeController->invalidate();
    _preflightController->invalidate();
    emit leaderChanged();
}

QList<int> DroviFleetController::selectedIds() const
{
    // QSet has no defined order; sorting gives views a list that stays the same between reads.
    QList<int> ids(_selected.cbegin(), _selected.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DroviFleetController::setSelected(int vehicleId, bool selected)
{
    // A call that would change nothing ends here, before cancelPreparedAction, so selecting an
    // already selected aircraft does not throw away a waiting confirmation.
    if (_routeController->busy() || _preflightController->busy() || !_vehicleById(vehicleId) || (_selected.contains(vehicleId) == selected)) {
        return;
    }
    // Only adding is limited: with 16 selected a 17th is refused, but deselecting still works.
    if (selected && (_selected.size() >= kMaximumAircraft)) {
        (void) _setError(tr("Select no more than %1 aircraft.").arg(kMaximumAircraft));
        return;
    }
    // The confirmation was built for the former selection, so it must go before the set changes.
    cancelPreparedAction();
    if (selected) {
        _selected.insert(vehicleId);
    } else {
        _selected.remove(vehicleId);
    }
    // Rows have to be announced too, because SelectedRole is read from _selected; selectionChanged
    // alone would not make views read it again.
    _refreshStatus();
    emit selectionChanged();
}

void DroviFleetController::selectAll(bool selected)
{
    if (_routeController->busy() || _preflightController->busy()) {
        return;
    }
    // With 17 rows the whole request is refused instead of taking an arbitrary 16, and the
    // existing selection stays as it was. Clearing is not limited.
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
    // _manager needs no check here: _vehicleById returns null when the manager is gone.
    _manager->setActiveVehicle(vehicle);
    return true;
}

void DroviFleetController::cancelPreparedAction()
{
    _clearPrepared();
    emit operationChanged();
}

void DroviFleetController::_clearPrepared()
{
    _prepared.clear();
    // -1 marks "nothing prepared" for both the action and its time, as 0 is a real action
    // (StartMission).
    _preparedAction = -1;
    _preparedAtMs = -1;
    _confirmation.clear();
}

bool DroviFleetController::prepareTakeoff()
{
    if (busy() || readbackBusy()) {
        return _setError(tr("Wait for the current operation to finish."));
    }
    // A new operation: the last batch action's results and any prepared action are gone.
    _results.clear();
    _lastError.clear();
    _prepared.clear();
    _preparedAction = -1;
    _preparedAtMs = -1;
    _confirmation.clear();
    // Announced before the checks start, so views drop the old results and error even if prepare
    // then refuses.
    emit operationChanged();
    QList<Vehicle *> targets;
    // Walking the rows instead of the selection set gives the targets a fixed order, that of
    // arrival.
    for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
        if (vehicle && _selected.contains(static_cast<int>(vehicle->id()))) {
            targets.append(vehicle.data());
        }
    }
    return _preflightController->prepare(targets);
}

bool DroviFleetController::addSimulatedAircraft()
{
    // Adds no aircraft; it sets lastError and returns false.
    return _setError(tr("Simulated aircraft are available only in Debug builds."));
}

void DroviFleetController::_vehicleAdded(Vehicle *vehicle)
{
    // The duplicate check keeps one row and one set of connections per vehicle; a second set would
    // run every handler twice.
    if (!vehicle || (_rowOf(vehicle) >= 0)) {
        return;
    }
    // The new row goes at the end: with three rows present it becomes row 3, and existing indexes
    // keep their meaning.
    const int row = static_cast<int>(_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    _rows.append(vehicle);
    endInsertRows();
    qCDebug(DroviFleetControllerLog) << "Aircraft" << vehicle->id() << "joined the fleet as row" << row;

    // 0 means no leader. The first aircraft to arrive takes the place, and so does the next
    // arrival after a leader has left; aircraft already in the list are not promoted.
    if (_leaderId == 0) {
        _leaderId = static_cast<int>(vehicle->id());
        emit leaderChanged();
    }
    _connectVehicle(vehicle);
    emit mapRoutesChanged();
}

void DroviFleetController::_connectVehicle(Vehicle *vehicle)
{
    // The lambdas below capture the raw vehicle pointer. They are tied to this controller as
    // context, which lets _vehicleRemoved cut them with disconnect(this) before the pointer can go
    // stale.
    if (MissionManager *const missions = vehicle->missionManager()) {
        (void) connect(missions, &PlanManager::newMissionItemsAvailable, this, &DroviFleetController::mapRoutesChanged);
        (void) connect(missions, &PlanManager::newMissionItemsAvailable, this, [this, vehicle]() { _finishReadback(vehicle); });
        (void) connect(missions, &PlanManager::error, this, [this, vehicle]() { _finishReadback(vehicle); });
        (void) connect(missions, &PlanManager::sendComplete, this, [this, vehicle]() { _recordUploadPosition(vehicle); });
        (void) connect(missions, &PlanManager::inProgressChanged, this, [this]() {
            // operationChanged follows unconditionally, because _refreshStatus emits it only when
            // a batch result changed.
            _refreshStatus();
            emit operationChanged();
        });
    }
    (void) connect(vehicle, &Vehicle::homePositionChanged, this, &DroviFleetController::mapRoutesChanged);
    (void) connect(vehicle, &Vehicle::coordinateChanged, this, [this, vehicle]() { _recordFirstPosition(vehicle); });
    (void) connect(vehicle, &Vehicle::armedChanged, this, &DroviFleetController::_refreshStatus);
    (void) connect(vehicle, &Vehicle::flightModeChanged, this, &DroviFleetController::_refreshStatus);
    (void) connect(vehicle, &Vehicle::initialConnectComplete, this, &DroviFleetController::_refreshStatus);
    if (VehicleLinkManager *const links = vehicle->vehicleLinkManager()) {
        (void) connect(links, &VehicleLinkManager::communicationLostChanged, this, &DroviFleetController::_refreshStatus);
    }
}

void DroviFleetController::_vehicleRemoved(Vehicle *vehicle)
{
    // The null check matters: _rowOf(nullptr) would match a row whose QPointer has been cleared.
    const int row = vehicle ? _rowOf(vehicle) : -1;
    if (row < 0) {
        return;
    }
    // Whatever a prepared action named, the fleet it was confirmed for has changed.
    cancelPreparedAction();

    // The id is read once and used for all the clean-up, so an aircraft that later connects with
    // the same id starts without the old selection or start position.
    const int id = static_cast<int>(vehicle->id());
    _selected.remove(id);
    // This aircraft will not answer any more; left in the set, its id would keep readbackBusy
    // true.
    _readback.remove(id);
    _startPositions.remove(id);
    if (_leaderId == id) {
        _leaderId = 0;
        emit leaderChanged();
    }
    _settleRemoved(vehicle);
    // Removes every connection from the vehicle to this controller, lambdas included. The mission
    // and link managers are separate senders and need their own call.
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
    // Sent even if the aircraft was not selected, since it also makes the route and preflight
    // controllers invalidate work that may refer to it.
    emit selectionChanged();
    emit operationChanged();
}

void DroviFleetController::_refreshStatus()
{
    // Results settle first, so views reading during dataChanged or operationChanged find the final
    // state.
    const bool resultsChanged = _settleResults();
    if (!_rows.isEmpty()) {
        // An empty role list means all roles changed. The guard above is needed because an empty
        // list has no first or last index.
        emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1), {});
    }
    if (resultsChanged) {
        emit operationChanged();
    }
    // Comes last because settling the final pending result may have removed the only reason for
    // the tick.
    _updateStatusTick();
}

bool DroviFleetController::_rowsWatched() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged));
}

void DroviFleetController::_updateStatusTick()
{
    const bool needed = _rowsWatched() || _resultsPending();
    // A running task is left alone; rescheduling it on each telemetry signal would keep pushing
    // the next tick back. A view that disconnects sends no notice here, so the tick stops at the
    // next refresh, at most about 250 ms later.
    if (needed && !_statusTask.isValid()) {
        (void) _statusTask.scheduleRepeating(std::chrono::milliseconds(kStatusIntervalMs), [this]() { _refreshStatus(); });
    } else if (!needed && _statusTask.isValid()) {
        _statusTask.cancel();
    }
}

void DroviFleetController::connectNotify(const QMetaMethod &signal)
{
    QAbstractListModel::connectNotify(signal);
    // Other signals say nothing about whether the rows are being watched.
    if (signal == QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged)) {
        _updateStatusTick();
    }
}

Vehicle *DroviFleetController::_vehicleById(int vehicleId) const
{
    // Ids start at 1 here. The check also keeps negative values from the cast below, where -1
    // would become 4294967295.
    if (!_manager || (vehicleId <= 0)) {
        return nullptr;
    }
    return _manager->getVehicleById(static_cast<uint>(vehicleId));
}

// Compares pointers, not ids, in a linear scan; -1 means no row. Callers must pass a non-null
// vehicle.
int DroviFleetController::_rowOf(const Vehicle *vehicle) const
{
    for (int row = 0; row < _rows.size(); ++row) {
        if (_rows.at(row).data() == vehicle) {
            return row;
        }
    }
    return -1;
}

// Returns false in every case, so a refusing method can set the text and fail in one statement.
bool DroviFleetController::_setError(const QString &text)
{
    _lastError = text;
    emit operationChanged();
    return false;
}

bool DroviFleetController::readSelectedMissions()
{
    if (busy() || readbackBusy() || !_manager || _selected.isEmpty()) {
        return _setError(tr("Select aircraft and wait for the current operation to finish."));
    }
    // All aircraft are checked before any is asked. If the third of five has lost its link, the
    // call fails and no download has started.
    QList<Vehicle *> targets;
    for (const int id : std::as_const(_selected)) {
        Vehicle *const vehicle = _vehicleById(id);
        const VehicleLinkManager *const links = vehicle ? vehicle->vehicleLinkManager() : nullptr;
        const MissionManager *const missions = vehicle ? vehicle->missionManager() : nullptr;
        if (!vehicle || !vehicle->isInitialConnectComplete() || !links || links->communicationLost() || !missions ||
            missions->inProgress()) {
            return _setError(tr("Aircraft %1 is disconnected, initializing, or transferring a mission.").arg(id));
        }
        targets.append(vehicle);
    }
    // The missions may differ after the download, so earlier preflight findings no longer hold.
    _preflightController->invalidate();
    // All ids are entered before the first request. An answer arriving during loadFromVehicle then
    // finds its id, and readbackBusy cannot drop to false between two requests.
    for (const Vehicle *vehicle : std::as_const(targets)) {
        _readback.insert(static_cast<int>(vehicle->id()));
    }
    _lastError.clear();
    emit operationChanged();
    qCDebug(DroviFleetControllerLog) << "Reading back the missions of" << _readback.size() << "aircraft";
    for (Vehicle *vehicle : std::as_const(targets)) {
        vehicle->missionManager()->loadFromVehicle();
    }
    return true;
}

void DroviFleetController::_finishReadback(Vehicle *vehicle)
{
    // remove is true only for an aircraft still awaited, so mission downloads started elsewhere,
    // or a second signal for the same one, announce nothing.
    if (vehicle && _readback.remove(static_cast<int>(vehicle->id()))) {
        emit operationChanged();
    }
}

bool DroviFleetController::prepareLeaderRoute(int leaderId, int shape, double forwardSpacing, double sideSpacing, double altitudeStep,
                                              double heading)
{
    if (busy() || readbackBusy() || !_manager) {
        return _setError(tr("Wait for the current operation to finish."));
    }
    // Must precede cancelPreparedAction and the preview, as a new leader invalidates the route
    // controller. An unknown id leaves the former leader in place, and prepare below receives a
    // null leader.
    setLeaderId(leaderId);
    cancelPreparedAction();
    QList<Vehicle *> followers;
    for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
        // The leader is left out even when selected: with 1, 2 and 3 selected and leader 1, the
        // followers are 2 and 3.
        if (vehicle && _selected.contains(static_cast<int>(vehicle->id())) && (static_cast<int>(vehicle->id()) != leaderId)) {
            followers.append(vehicle.data());
        }
    }
    DroviRoutePlan::FormationParameters parameters;
    parameters.shape = shape;
    parameters.forwardSpacing = forwardSpacing;
    parameters.sideSpacing = sideSpacing;
    parameters.altitudeStep = altitudeStep;
    parameters.heading = heading;
    return _routeController->prepare(_vehicleById(leaderId), followers, parameters);
}

QVariantList DroviFleetController::mapRoutes() const
{
    QVariantList routes;
    for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
        const MissionManager *const missions = vehicle ? vehicle->missionManager() : nullptr;
        // During a transfer the item list may not match what the aircraft holds, so no route is
        // drawn from it.
        if (!missions || missions->inProgress()) {
            continue;
        }
        QList<MissionItem> items;
        items.reserve(missions->missionItems().size());
        for (const MissionItem *item : missions->missionItems()) {
            // Items are copied by value, so the route is built from a list independent of the
            // mission manager's own.
            items.append(*item);
        }
        const int id = static_cast<int>(vehicle->id());
        const QGeoCoordinate home = vehicle->homePosition();
        // The recorded start keeps the drawn route from moving with the aircraft in flight; the
        // current coordinate only stands in until one is recorded.
        const QGeoCoordinate start = _startPositions.value(id, vehicle->coordinate());
        // Without both points the aircraft is skipped, so the result can be shorter than the list
        // of rows. Match routes by id, not by position.
        if (!start.isValid() || !home.isValid()) {
            continue;
        }
        routes.append(DroviFleetMapRoutes::route(id, items, start, home));
    }
    return routes;
}

void DroviFleetController::_recordFirstPosition(Vehicle *vehicle)
{
    const int id = static_cast<int>(vehicle->id());
    // Runs on every coordinate change; once a start is recorded it returns here, so flight
    // telemetry does not make the map rebuild its routes.
    if (_startPositions.contains(id) || !vehicle->coordinate().isValid()) {
        return;
    }
    _startPositions.insert(id, vehicle->coordinate());
    emit mapRoutesChanged();
}

void DroviFleetController::_recordUploadPosition(Vehicle *vehicle)
{
    const MissionManager *const missions = vehicle->missionManager();
    if (missions && missions->inProgress()) {
        return;
    }
    // An armed aircraft may be anywhere along its way, so its recorded start stays. On a disarmed
    // one the insert replaces the first position.
    if (!vehicle->armed() && vehicle->coordinate().isValid()) {
        _startPositions.insert(static_cast<int>(vehicle->id()), vehicle->coordinate());
    }
    // Sent even when the start did not move, because the uploaded mission itself may be different.
    emit mapRoutesChanged();
}
