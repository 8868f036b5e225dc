/*
 * Keeps the plan's rally points in one list and moves them between the map, the plan file and the
 * vehicle. File loads and vehicle downloads both end in setPointEntries, which swaps in new
 * points, marks the plan clean and selects the first; saving and upload both read pointEntries.
 * Vehicle transfers are asynchronous: a request is refused while offline or while another runs,
 * and the manager's completion signals bring the result. _itemsRequested tells
 * _managerLoadComplete that a download was wanted and may replace points in the plan view.
 * managerVehicleChanged must have supplied a manager before a transfer can start.
 */
#include "RallyPointController.h"

#include "AppSettings.h"
#include "GeoJsonHelper.h"
#include "MOXMAVLink.h"
#include "PlanFileReader.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "RallyPoint.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(RallyPointControllerLog, "PlanManager.RallyPointController")

RallyPointController::RallyPointController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
    , _points(new QmlObjectListModel(this))
{
    (void) connect(_points, &QmlObjectListModel::countChanged, this, &RallyPointController::containsItemsChanged);
    (void) connect(_points, &QmlObjectListModel::countChanged, this, &RallyPointController::pointsChanged);
    (void) connect(_points, &QmlObjectListModel::dirtyChanged, this, &RallyPointController::_pointsDirtyChanged);
}

RallyPointController::~RallyPointController()
{
    // The points go first: what they announce while dying must not reach a half-destroyed list.
    (void) _points->disconnect(this);
    // Emptying the list first means it holds no deleted point at any moment. The points are also
    // children of this object, but the QObject destructor would delete them only after this
    // class's own part is gone.
    const QList<QObject *> points = _points->swapObjectList({});
    qDeleteAll(points);
}

RallyPoint *RallyPointController::pointAt(int index) const
{
    return _points->value<RallyPoint *>(index);
}

int RallyPointController::count() const
{
    return _points->count();
}

QVariantList RallyPointController::coordinates() const
{
    QVariantList list;
    for (int i = 0; i < _points->count(); i++) {
        list.append(QVariant::fromValue(pointAt(i)->coordinate()));
    }
    return list;
}

bool RallyPointController::containsItems() const
{
    return _points->count() > 0;
}

void RallyPointController::setCurrentRallyPoint(QObject *rallyPoint)
{
    _setCurrent(rallyPoint);
}

void RallyPointController::_setCurrent(QObject *rallyPoint)
{
    // Selecting the current point again sends no signal; null means that no point is selected.
    if (_currentRallyPoint != rallyPoint) {
        _currentRallyPoint = rallyPoint;
        emit currentRallyPointChanged(rallyPoint);
    }
}

RallyPoint *RallyPointController::_newPoint(const QGeoCoordinate &coordinate, int altitudeFrame)
{
    // The int holds an AltitudeFrame value, not a MAVLink frame number; _replacePoints converts
    // before it calls. The controller is the parent, so it frees points that are not deleted
    // earlier.
    auto *point = new RallyPoint(coordinate, static_cast<MOXAltitudeFrame::AltitudeFrame>(altitudeFrame), this);
    // The map fit and the list rows follow the points' positions.
    (void) connect(point, &RallyPoint::coordinateChanged, this, &RallyPointController::pointsChanged);
    return point;
}

void RallyPointController::addPoint(const QGeoCoordinate &point)
{
    if (!point.isValid()) {
        qCWarning(RallyPointControllerLog) << "addPoint: invalid coordinate" << point;
        return;
    }
    // Without a vehicle all three flags are false, and a first point gets the default altitude in
    // the Relative frame.
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const bool px4 = vehicle && vehicle->px4Firmware();
    const bool arduPilot = vehicle && vehicle->apmFirmware();
    const bool fixedWing = vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassFixedWing);

    int altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
    double altitude = RallyPoint::defaultAltitude();
    // The order of the cases decides. PX4 ignores earlier points, because the ground height is
    // asked for below. Otherwise altitude and frame are taken together from the last point, since
    // the number has a meaning only in its frame: after a Relative point at 80 the next is
    // Relative at 80. The app setting applies to a first point on ArduPilot or fixed wing.
    if (px4) {
        altitude = RallyPoint::defaultAltitude();
    } else if (_points->count() > 0) {
        const RallyPoint *last = pointAt(_points->count() - 1);
        altitude = last->coordinate().altitude();
        altitudeFrame = last->altitudeFrame();
    } else if ((arduPilot || fixedWing) && SettingsManager::instance()->appSettings()) {
        altitude = SettingsManager::instance()->appSettings()->defaultMissionItemAltitude()->rawValue().toDouble();
    }

    RallyPoint *rallyPoint = _newPoint(QGeoCoordinate(point.latitude(), point.longitude(), altitude), altitudeFrame);
    _points->append(rallyPoint);
    _setCurrent(rallyPoint);
    setDirty(true);
    // The lookup comes last, when the point is already in the list. While it is pending,
    // altitudesReady() is false. If it fails, the argument false leaves the point Relative at the
    // default altitude, which counts as ready.
    if (px4) {
        // PX4 measures return and descent from the ground at the rally point.
        rallyPoint->useTerrainAltitude(false);
    }
}

void RallyPointController::removePoint(QObject *rallyPoint)
{
    if (!rallyPoint) {
        return;
    }
    // Repeats until the list no longer holds the object. The deletion is deferred, so code further
    // up the call chain can still use the point until control returns to the event loop.
    while (QObject *removed = _points->removeOne(rallyPoint)) {
        removed->deleteLater();
    }
    // The last remaining point becomes current, whichever one was removed: taking away the first
    // of three selects the former third.
    _setCurrent((_points->count() > 0) ? _points->objectAt(_points->count() - 1) : nullptr);
}

void RallyPointController::_setFirstPointCurrent()
{
    _setCurrent((_points->count() > 0) ? _points->objectAt(0) : nullptr);
}

void RallyPointController::_pointsDirtyChanged(bool dirty)
{
    // Dirty moves up to the plan, clean does not: points that turn clean say nothing about points
    // added or removed since the last save.
    if (dirty) {
        setDirty(true);
    }
}

QList<RallyPointEntry> RallyPointController::pointEntries() const
{
    QList<RallyPointEntry> entries;
    entries.reserve(_points->count());
    for (int i = 0; i < _points->count(); i++) {
        const RallyPoint *point = pointAt(i);
        entries.append({point->coordinate(), RallyPoint::mavFrameForAltitudeFrame(point->altitudeFrame())});
    }
    return entries;
}

void RallyPointController::_replacePoints(const QList<RallyPointEntry> &entries)
{
    QList<QObject *> newPoints;
    newPoints.reserve(entries.count());
    for (const RallyPointEntry &entry : entries) {
        newPoints.append(_newPoint(entry.coordinate, RallyPoint::altitudeFrameForMavFrame(entry.frame)));
    }
    // The new points are complete before the swap, so the list passes from old to new in one step,
    // without a half-filled state.
    const QList<QObject *> previous = _points->swapObjectList(newPoints);
    for (QObject *point : previous) {
        point->deleteLater();
    }
}

void RallyPointController::setPointEntries(const QList<RallyPointEntry> &entries)
{
    // The order matters. The swap can mark the plan dirty, so the flag is cleared after it. Until
    // the last call the current point may be one that was just replaced; it is still alive then
    // because _replacePoints defers the deletion. With no entries the current point becomes null.
    _replacePoints(entries);
    setDirty(false);
    _setFirstPointCurrent();
}

bool RallyPointController::altitudesReady() const
{
    // An empty list is ready. One point with a pending lookup, or an Absolute one whose lookup
    // failed, makes the answer false for the whole plan.
    for (int i = 0; i < _points->count(); i++) {
        if (!pointAt(i)->altitudeReady()) {
            return false;
        }
    }
    return true;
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
    if (!dirty) {
        // Clean points, so that their next edit is heard again.
        _points->setDirty(false);
    }
    // This check comes after the cleaning above, so setDirty(false) reaches the points even when
    // the plan itself already counts as clean.
    if (_dirty == dirty) {
        return;
    }
    _dirty = dirty;
    emit dirtyChanged(dirty);
}

void RallyPointController::save(QJsonObject &json) const
{
    // The version is the reader's own constant, so writing and reading stay on the same number.
    json[QStringLiteral("version")] = PlanFileReader::rallyPointsVersion;
    QJsonArray points;
    for (const RallyPointEntry &point : pointEntries()) {
        QJsonValue coordinate;
        GeoJsonHelper::saveGeoJsonCoordinate(point.coordinate, true, coordinate);
        points.append(QJsonObject{{QStringLiteral("coordinate"), coordinate}, {QStringLiteral("frame"), point.frame}});
    }
    json[QStringLiteral("points")] = points;
}

bool RallyPointController::load(const QJsonObject &json, QString &errorString)
{
    // The old points go even if reading then fails, which leaves an empty plan marked dirty; after
    // a good read setPointEntries marks it clean again.
    removeAll();
    errorString.clear();
    // The whole section is read before any point is made, so a bad one leaves no points behind.
    QList<RallyPointEntry> entries;
    QStringList warnings;
    if (!PlanFileReader::readRallyPoints(json, entries, warnings, errorString)) {
        return false;
    }
    for (const QString &warning : std::as_const(warnings)) {
        qCWarning(RallyPointControllerLog).noquote() << warning;
    }
    setPointEntries(entries);
    return true;
}

void RallyPointController::managerVehicleChanged(Vehicle *managerVehicle)
{
    // The handles cover connections to both the manager and the vehicle. Dropping them all keeps
    // late signals of the former vehicle from changing this plan.
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
    _managerConnections.clear();
    _manager = nullptr;
    _managerVehicle = managerVehicle;
    if (!managerVehicle) {
        qCWarning(RallyPointControllerLog) << "RallyPointController::managerVehicleChanged managerVehicle=NULL";
        return;
    }
    _manager = managerVehicle->rallyPointManager();
    // Without a rally manager the transfers are refused, but changes of the capability bits are
    // still followed.
    if (_manager) {
        _managerConnections = {
            connect(_manager, &PlanManager::loadComplete, this, &RallyPointController::_managerLoadComplete),
            connect(_manager, &PlanManager::sendComplete, this, &RallyPointController::_managerSendComplete),
            connect(_manager, &PlanManager::removeAllComplete, this, &RallyPointController::_managerRemoveAllComplete),
            connect(_manager, &PlanManager::inProgressChanged, this, &RallyPointController::syncInProgressChanged),
        };
    }
    _managerConnections.append(connect(managerVehicle, &Vehicle::capabilityBitsChanged, this, [this]() { emit supportedChanged(supported()); }));
    emit supportedChanged(supported());
}

void RallyPointController::loadFromVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::loadFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::loadFromVehicle called while syncInProgress";
        return;
    }
    // Set before the request, so that the manager's loadComplete finds it however soon it comes.
    _itemsRequested = true;
    _manager->loadFromVehicle();
}

void RallyPointController::sendToVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::sendToVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::sendToVehicle called while syncInProgress";
        return;
    }
    qCDebug(RallyPointControllerLog) << "RallyPointController::sendToVehicle";
    // The points stay due for saving and upload until the vehicle has taken them.
    _manager->sendToVehicle(pointEntries());
}

// Clears the plan alone; the vehicle keeps its points until an upload or removeAllFromVehicle. The
// plan becomes dirty even if it was already empty.
void RallyPointController::removeAll()
{
    _points->clearAndDeleteContents();
    setDirty(true);
    _setCurrent(nullptr);
}

void RallyPointController::removeAllFromVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::removeAllFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::removeAllFromVehicle called while syncInProgress";
        return;
    }
    // The points on display stay until _managerRemoveAllComplete reports success.
    _manager->removeAll();
}

// Returns false once the manager's points have been taken over, and true when nothing was shown,
// either because the plan is offline or because a signal has to be awaited first.
bool RallyPointController::showPlanFromManagerVehicle()
{
    qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle _flyView" << _masterController->flyView();
    if (_masterController->offline() || !_manager) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::showPlanFromManagerVehicle called while offline";
        return true;
    }
    if (_managerVehicle && !_managerVehicle->initialPlanRequestComplete()) {
        qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: !initialPlanRequestComplete, wait for signal";
        return true;
    }
    if (syncInProgress()) {
        qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: syncInProgress wait for signal";
        return true;
    }
    qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: sync complete";
    // Without this, _managerLoadComplete would keep existing points in the plan view. No transfer
    // starts here: the points are those the manager already holds.
    _itemsRequested = true;
    _managerLoadComplete();
    return false;
}

void RallyPointController::_managerLoadComplete()
{
    // In the plan view a download nobody asked for does not replace points being edited.
    if (!_masterController->flyView() && !_itemsRequested && containsItems()) {
        // The points stay, but loadComplete still goes out, so listeners learn that the download
        // has ended. An empty plan does not come here and takes even an unrequested download.
        _itemsRequested = false;
        emit loadComplete();
        return;
    }
    _itemsRequested = false;
    // Without a manager the plan becomes empty. The result counts as clean, since it matches what
    // the manager holds.
    setPointEntries(_manager ? _manager->points() : QList<RallyPointEntry>());
    emit loadComplete();
}

void RallyPointController::_managerSendComplete(bool error)
{
    // Only points the vehicle has taken are no longer due for upload.
    if (!error) {
        setDirty(false);
        // The fly view takes its points anew from the manager, while the plan view keeps its own
        // points and selection.
        if (_masterController->flyView()) {
            (void) showPlanFromManagerVehicle();
        }
    }
    emit sendComplete(error);
}

void RallyPointController::_managerRemoveAllComplete(bool error)
{
    // Showing the manager's list counts as requested, so the plan view gives up its points here
    // too. After an error they stay as they are.
    if (!error) {
        (void) showPlanFromManagerVehicle();
    }
    emit removeAllComplete(error);
}
