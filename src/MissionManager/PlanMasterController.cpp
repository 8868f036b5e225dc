/*
 * Keeps a plan's mission, geofence and rally points in step with a vehicle and with the flags that
 * say whether the plan must be saved or uploaded. A transfer is a chain: each element's completion
 * signal starts the next one, and _loadStep or _sendStep says whose completion is expected, so
 * signals from outside the sequence are ignored. Edits arrive as dirtyChanged from the elements
 * and are gathered in _updateOverallDirty, while _dirtyUpdateGuard silences the controller's own
 * changes. A change of vehicle drops running sequences, rebinds the elements and then shows,
 * clears or keeps the plan. start or startStaticActiveVehicle must run before a vehicle is
 * followed; until then the plan belongs to the controller vehicle.
 */
#include "PlanMasterController.h"
#include "VisualMissionItem.h"
#include "QmlObjectListModel.h"

#include "AppSettings.h"
#include "GeoFenceController.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXAppMessage.h"
#include "MOXMAVLink.h"
#include "MissionController.h"
#include "MissionManager.h"
#include "MissionPlanTree.h"
#include "MissionSettingsItem.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "RallyPointController.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QFileInfo>

#include <memory>

MOX_LOGGING_CATEGORY(PlanMasterControllerLog, "PlanManager.PlanMasterController")

PlanMasterController::PlanMasterController(QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(this))
{
    _init();
}

PlanMasterController::PlanMasterController(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(nullptr, 0, MAV_COMP_ID_AUTOPILOT1, firmwareType, vehicleType, this))
{
    _init();
}

// Takes the plan apart in a fixed order: signals first, then the mission controller, then the
// other children, and the controller vehicle last, which is left for the QObject destructor.
PlanMasterController::~PlanMasterController()
{
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void) disconnect(connection);
    }
    // What the elements announce while they are torn down reaches a half-destroyed controller.
    (void) _missionController->disconnect(this);
    (void) _geoFenceController->disconnect(this);
    (void) _rallyPointController->disconnect(this);
    // The items (children of this controller too) go before the vehicle they refer to.
    delete _missionController;
    // Cleared so that nothing running during the remaining deletions finds a dangling pointer
    // here.
    _missionController = nullptr;
    // Deleting a child changes the list being walked, and may take other children with it. So each
    // round looks up one child, leaves the inner loop, deletes it and starts over with a fresh
    // list, until only the controller vehicle remains.
    for (;;) {
        QObject *other = nullptr;
        for (QObject *child : children()) {
            if (child != _controllerVehicle) {
                other = child;
                break;
            }
        }
        if (!other) {
            break;
        }
        delete other;
    }
}

// Shared by both constructors. The elements are created first, since the connections and the rally
// point tree need them, and are given the controller vehicle last, when their signals already
// reach this object.
void PlanMasterController::_init()
{
    _missionController = new MissionController(this);
    _geoFenceController = new GeoFenceController(this);
    _rallyPointController = new RallyPointController(this);
    // Needs both controllers to exist, so it follows their creation.
    _missionController->showRallyPointsInTree(_rallyPointController);

    (void) connect(_missionController, &MissionController::dirtyChanged, this, &PlanMasterController::_updateOverallDirty);
    (void) connect(_geoFenceController, &GeoFenceController::dirtyChanged, this, &PlanMasterController::_updateOverallDirty);
    (void) connect(_rallyPointController, &RallyPointController::dirtyChanged, this, &PlanMasterController::_updateOverallDirty);
    (void) connect(_missionController, &MissionController::containsItemsChanged, this, &PlanMasterController::containsItemsChanged);
    (void) connect(_geoFenceController, &GeoFenceController::containsItemsChanged, this, &PlanMasterController::containsItemsChanged);
    (void) connect(_rallyPointController, &RallyPointController::containsItemsChanged, this, &PlanMasterController::containsItemsChanged);
    (void) connect(this, &PlanMasterController::containsItemsChanged, this, &PlanMasterController::_updateShowCreateFromTemplate);
    (void) connect(_controllerVehicle, &Vehicle::vehicleTypeChanged, this, &PlanMasterController::_updatePlanCreatorsList);
    (void) connect(_missionController, &MissionController::syncInProgressChanged, this, &PlanMasterController::syncInProgressChanged);
    (void) connect(_geoFenceController, &GeoFenceController::syncInProgressChanged, this, &PlanMasterController::syncInProgressChanged);
    (void) connect(_rallyPointController, &RallyPointController::syncInProgressChanged, this, &PlanMasterController::syncInProgressChanged);

    (void) connect(_missionController, &MissionController::loadComplete, this, &PlanMasterController::_loadMissionComplete);
    (void) connect(_missionController, &MissionController::newItemsFromVehicle, this, &PlanMasterController::_vehiclePlanShown);
    (void) connect(_geoFenceController, &GeoFenceController::loadComplete, this, &PlanMasterController::_loadGeoFenceComplete);
    (void) connect(_rallyPointController, &RallyPointController::loadComplete, this, &PlanMasterController::_loadRallyPointsComplete);
    (void) connect(_missionController, &MissionController::sendComplete, this, &PlanMasterController::_sendMissionComplete);
    (void) connect(_geoFenceController, &GeoFenceController::sendComplete, this, &PlanMasterController::_sendGeoFenceComplete);
    (void) connect(_rallyPointController, &RallyPointController::sendComplete, this, &PlanMasterController::_sendRallyPointsComplete);

    _missionController->managerVehicleChanged(_controllerVehicle);
    _geoFenceController->managerVehicleChanged(_controllerVehicle);
    _rallyPointController->managerVehicleChanged(_controllerVehicle);
}

// The pointer is a QPointer and turns null when the vehicle is destroyed, so this falls back to
// the controller vehicle even before _activeVehicleChanged has set _offline. Callers therefore get
// a usable vehicle without a null check.
Vehicle *PlanMasterController::managerVehicle() const
{
    return _managerVehicle ? _managerVehicle.data() : _controllerVehicle;
}

int PlanMasterController::incompleteItemCount() const
{
    int count = 0;
    const QmlObjectListModel *items = _missionController->visualItems();
    // The list may be null, which counts as no items; the test sits in the loop condition so that
    // count() is not called on it.
    for (int i = 0; items && i < items->count(); ++i) {
        const auto *item = items->value<const VisualMissionItem *>(i);
        if (item && (item->readyForSaveState() != VisualMissionItem::ReadyForSave)) {
            ++count;
        }
    }
    return count;
}

// Mission items are asked in list order and the first one that is not ready decides the answer.
// Rally points count only once every item is ready, and they count here whether or not the vehicle
// supports them, unlike in sendToVehicle.
int PlanMasterController::readyForSaveState() const
{
    const QmlObjectListModel *items = _missionController->visualItems();
    for (int i = 0; items && i < items->count(); ++i) {
        const auto *item = items->value<const VisualMissionItem *>(i);
        if (item && item->readyForSaveState() != VisualMissionItem::ReadyForSave) {
            return item->readyForSaveState();
        }
    }
    // A rally point still looking up its ground height waits for terrain like a mission item.
    if (!_rallyPointController->altitudesReady()) {
        return VisualMissionItem::NotReadyForSaveTerrain;
    }
    return VisualMissionItem::ReadyForSave;
}

bool PlanMasterController::containsItems() const
{
    return _missionController->containsItems() || _geoFenceController->containsItems() || _rallyPointController->containsItems();
}

bool PlanMasterController::syncInProgress() const
{
    return _missionController->syncInProgress() || _geoFenceController->syncInProgress() || _rallyPointController->syncInProgress();
}

// True only between binding a vehicle and the end of its initial plan request.
// _activeVehicleChanged announces both ends of that span, as this value has no field of its own.
bool PlanMasterController::awaitingVehiclePlan() const
{
    return !_offline && _managerVehicle && !_managerVehicle->initialPlanRequestComplete();
}

QString PlanMasterController::currentPlanFileName() const
{
    // Only the last suffix is dropped: "/plans/north.v2.plan" gives "north.v2". A plan without a
    // file gives an empty name.
    return _currentPlanFile.isEmpty() ? QString() : QFileInfo(_currentPlanFile).completeBaseName();
}

QStringList PlanMasterController::loadNameFilters() const
{
    // With the extension "plan" the first filter reads "*.plan *.waypoints *.txt *.kml *.KML";
    // both spellings of kml are listed for file dialogs that match case.
    return {tr("Supported types (*.%1 *.%2 *.txt *.kml *.KML)").arg(fileExtension(), QStringLiteral("waypoints")), tr("All Files (*)")};
}

QStringList PlanMasterController::saveNameFilters() const
{
    return {tr("Plan Files (*.%1)").arg(fileExtension()), tr("All Files (*)")};
}

// Tests one bit of the capability mask. While offline the mask is the controller vehicle's,
// because managerVehicle falls back to it.
bool PlanMasterController::_supportsFence() const
{
    return managerVehicle()->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_FENCE;
}

bool PlanMasterController::_supportsRally() const
{
    return managerVehicle()->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
}

// ---- dirty flags ----

void PlanMasterController::_clearElementDirtyFlags()
{
    // Without the guard, clearing the first element would run _updateOverallDirty while another is
    // still dirty. With mission and fence both edited, the mission's signal would find the fence
    // dirty and raise the plan's flags again in the middle of clearing them.
    _dirtyUpdateGuard = true;
    _missionController->setDirty(false);
    _geoFenceController->setDirty(false);
    _rallyPointController->setDirty(false);
    _dirtyUpdateGuard = false;
}

// The two directions differ: true raises the upload flag as well, while false leaves it alone,
// since a saved plan may still not be on the vehicle.
void PlanMasterController::_setDirtyForSave(bool dirty)
{
    if (!dirty) {
        _clearElementDirtyFlags();
    }
    // Every edit is due for upload, also one to a plan already due for saving.
    if (dirty && !_dirtyForUpload) {
        _dirtyForUpload = true;
        emit dirtyForUploadChanged(true);
    }
    // Tested after the upload flag, so an edit to a plan that already needs saving still marks it
    // for upload.
    if (_dirtyForSave == dirty) {
        return;
    }
    _dirtyForSave = dirty;
    emit dirtyForSaveChanged(dirty);
}

void PlanMasterController::_setDirtyFlags(bool dirtyForSave, bool dirtyForUpload)
{
    if (!dirtyForSave) {
        // An element reports only a change of its flag, so it has to be lowered here for the next
        // edit to be heard.
        _clearElementDirtyFlags();
    }
    const bool saveChanged = (_dirtyForSave != dirtyForSave);
    const bool uploadChanged = (_dirtyForUpload != dirtyForUpload);
    // Both fields are stored before either signal goes out, so a slot that reads the other flag
    // sees the new pair and not a mix of old and new.
    _dirtyForSave = dirtyForSave;
    _dirtyForUpload = dirtyForUpload;
    if (saveChanged) {
        emit dirtyForSaveChanged(dirtyForSave);
    }
    if (uploadChanged) {
        emit dirtyForUploadChanged(dirtyForUpload);
    }
}

// Only ever raises the flags. Lowering them is left to the methods that know the plan was saved,
// sent, loaded or cleared.
void PlanMasterController::_updateOverallDirty()
{
    if (_dirtyUpdateGuard) {
        return;
    }
    const bool edited = _missionController->dirty() || _geoFenceController->dirty() || _rallyPointController->dirty();
    // Recorded before the sync test below, which would otherwise swallow the edit.
    // _sendRallyPointsComplete looks at it once the upload has ended and marks the plan dirty
    // then.
    if (edited && (_sendStep != 0)) {
        _editedWhileSending = true;
    }
    // A transfer changes the elements itself, and those changes are not edits.
    if (syncInProgress()) {
        return;
    }
    if (edited) {
        _setDirtyForSave(true);
    }
}

void PlanMasterController::_setCurrentPlanFile(const QString &file)
{
    if (_currentPlanFile != file) {
        _currentPlanFile = file;
        emit currentPlanFileChanged();
    }
}

// ---- vehicles ----

void PlanMasterController::_startElements()
{
    // A plan that only has its mission start has nothing to save or upload.
    _dirtyUpdateGuard = true;
    (void) _missionController->addMissionSettingsItem();
    _dirtyUpdateGuard = false;
    // Lowers whatever adding the settings item raised in the mission controller while the guard
    // kept it from the plan's flags.
    _setDirtyFlags(false, false);
}

void PlanMasterController::start()
{
    _started = true;
    _startElements();
    // Called directly because the signal connected below reports later changes only, not the
    // vehicle that is already active. The unique connection keeps a second start() from handling
    // each change twice.
    _activeVehicleChanged(MultiVehicleManager::instance()->activeVehicle());
    (void) connect(MultiVehicleManager::instance(), &MultiVehicleManager::activeVehicleChanged, this, &PlanMasterController::_activeVehicleChanged,
                   Qt::UniqueConnection);
    _updatePlanCreatorsList();
}

// Makes no connection to the multi vehicle manager, so the plan stays with the given vehicle when
// the active one changes.
void PlanMasterController::startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted)
{
    // Set before _activeVehicleChanged, which chooses between the fly view and plan view behaviour
    // by this flag.
    _flyView = true;
    _started = true;
    _deleteWhenSendCompleted = deleteWhenSendCompleted;
    _startElements();
    _activeVehicleChanged(vehicle);
}

void PlanMasterController::_activeVehicleChanged(Vehicle *vehicle)
{
    // The controller vehicle stands for working offline, so it is handled as no vehicle.
    if (vehicle == _controllerVehicle) {
        vehicle = nullptr;
    }
    // Skips a repeated vehicle, and null when already offline. Null with _offline still false goes
    // on: the bound vehicle was destroyed, its QPointer already reads null and so equals the
    // argument, yet the switch to offline is still to be made.
    if ((vehicle == _managerVehicle) && (vehicle || _offline)) {
        return;
    }
    qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged" << vehicle;
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void) disconnect(connection);
    }
    _vehicleConnections.clear();
    // Ends any sequence begun with the previous vehicle. A completion that still arrives from it
    // finds step 0 and is ignored, so it cannot start the next element's transfer on the new
    // vehicle.
    _loadStep = 0;
    _sendStep = 0;

    if (vehicle) {
        _managerVehicle = vehicle;
        _offline = false;
        AppSettings *settings = SettingsManager::instance()->appSettings();
        const int firmwareType = vehicle->firmwareType();
        // PX4 and ArduPilot keep their own value, and any other firmware is stored as 0.
        const int firmwareClass = ((firmwareType == MAV_AUTOPILOT_PX4) || (firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA)) ? firmwareType : 0;
        settings->offlineEditingFirmwareClass()->setRawValue(firmwareClass);
        settings->offlineEditingVehicleClass()->setRawValue(static_cast<int>(MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()))));
        _vehicleConnections.append(connect(vehicle, &Vehicle::initialPlanRequestCompleteChanged, this, [this](bool complete) {
            emit awaitingVehiclePlanChanged();
            // Step 4 means _showStep was asked for this vehicle's plan too early and is waiting.
            // The step is reset before the call, and _showStep now passes its first test.
            if (complete && (_loadStep == 4)) {
                qCDebug(PlanMasterControllerLog) << "_initialPlanRequestCompleteChanged: initial download complete";
                _loadStep = 0;
                _showStep();
            }
        }));
    } else {
        _managerVehicle = nullptr;
        _offline = true;
    }
    // The elements are moved to the new vehicle before the signals go out, so listeners find the
    // whole plan already on it.
    _missionController->managerVehicleChanged(managerVehicle());
    _geoFenceController->managerVehicleChanged(managerVehicle());
    _rallyPointController->managerVehicleChanged(managerVehicle());
    emit offlineChanged(_offline);
    emit managerVehicleChanged(managerVehicle());

    // The fly view mirrors its vehicle and replaces the plan without asking. The plan view asks if
    // there are unsaved changes, replaces or clears a saved plan, and for an empty one just loads
    // what the vehicle has.
    if (_flyView) {
        if (!vehicle) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Fly View - No active vehicle, clearing stale plan";
            removeAll();
        } else {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Fly View - New active vehicle, loading new plan from manager vehicle";
            _showStep();
        }
    } else if (containsItems()) {
        if (_dirtyForSave) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - Previous dirty plan exists, sending promptForPlanUsageOnVehicleChange signal";
            // The plan has not been sent to this vehicle, whatever was true for the previous one.
            // The plan itself stays untouched until the prompt is answered.
            if (!_dirtyForUpload) {
                _dirtyForUpload = true;
                emit dirtyForUploadChanged(true);
            }
            emit promptForPlanUsageOnVehicleChange();
        } else {
            // removeAll and _showStep both lower this flag again, so it stays up only while
            // _showStep waits for the initial plan request.
            if (!_dirtyForUpload) {
                _dirtyForUpload = true;
                emit dirtyForUploadChanged(true);
            }
            if (!vehicle) {
                qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - Previous clean plan exists, no new active vehicle, clear stale plan";
                removeAll();
            } else {
                qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - Previous clean plan exists, new active vehicle, loading from new manager vehicle";
                _showStep();
            }
        }
    } else {
        _setDirtyFlags(false, false);
        if (vehicle) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - No previous plan, new active vehicle, loading from new manager vehicle";
            _showStep();
        }
    }
    emit containsItemsChanged();
    emit syncInProgressChanged();
    emit awaitingVehiclePlanChanged();
    _updatePlanCreatorsList();
}

// Shows what the manager vehicle's plan managers hold. If the initial request is still running it
// only notes step 4 and returns, leaving plan, file name and flags as they are; the handler set in
// _activeVehicleChanged calls it again.
void PlanMasterController::_showStep()
{
    if (!managerVehicle()->initialPlanRequestComplete()) {
        _loadStep = 4;
        return;
    }
    // A large mission is taken in over several turns of the event loop, after this returns:
    // the plan is clean again once it is all there.
    _showingVehiclePlan = true;
    // Each element is asked only if the one before returned false. A true from the mission ends
    // the chain and drops _showingVehiclePlan, so a later newItemsFromVehicle is not taken as the
    // end of this show.
    if (!_missionController->showPlanFromManagerVehicle()) {
        if (!_geoFenceController->showPlanFromManagerVehicle()) {
            (void) _rallyPointController->showPlanFromManagerVehicle();
        }
    } else {
        _showingVehiclePlan = false;
    }
    // What is shown now came from the vehicle, so it no longer belongs to a file.
    _setCurrentPlanFile(QString());
    _setDirtyFlags(false, false);
}

// Completes a show begun by _showStep. The flag makes it act once per show, so new items that
// arrive for another reason do not wipe the record of an edit.
void PlanMasterController::_vehiclePlanShown()
{
    if (!_showingVehiclePlan) {
        return;
    }
    _showingVehiclePlan = false;
    // Taking the items in marks the list changed; what is shown is what the vehicle holds.
    if (!syncInProgress()) {
        _setDirtyFlags(false, false);
    }
}

void PlanMasterController::showPlanFromManagerVehicle()
{
    if (!_offline) {
        qCDebug(PlanMasterControllerLog) << "showPlanFromManagerVehicle: Plan View - New vehicle available, show plan from new manager vehicle";
        _showStep();
    } else {
        qCDebug(PlanMasterControllerLog) << "showPlanFromManagerVehicle: Plan View - No new vehicle, clear any previous plan";
        removeAll();
    }
}

// Returns true when the transfer must not start. A missing link is refused silently, a high
// latency link with a message to the user, and the offline and busy cases only with a log entry.
bool PlanMasterController::_transferRefused(const char *operation, const QString &highLatencyMessage)
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    const VehicleLinkManager *links = managerVehicle()->vehicleLinkManager();
    // The shared pointer keeps the link alive through the checks below.
    const SharedLinkInterfacePtr link = links ? links->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        return true;
    }
    if (link->linkConfiguration() && link->linkConfiguration()->isHighLatency()) {
        MOX::showAppMessage(highLatencyMessage);
        return true;
    }
    if (_offline) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::" << operation << "called while offline";
        return true;
    }
    if (syncInProgress()) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::" << operation << "called while syncInProgress";
        return true;
    }
    return false;
}

// ---- download ----

void PlanMasterController::loadFromVehicle()
{
    if (_transferRefused("loadFromVehicle", tr("Download not supported on high latency links."))) {
        return;
    }
    if (_flyView) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle called from Fly view";
        return;
    }
    // Set before the call, so that a completion signalled from within it is already accepted. The
    // steps are 1 mission, 2 fence, 3 rally points, then 0 for idle.
    _loadStep = 1;
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle calling _missionController.loadFromVehicle";
    _missionController->loadFromVehicle();
}

void PlanMasterController::setShown(bool shown)
{
    if (_shown != shown) {
        _shown = shown;
        emit shownChanged(shown);
    }
}

void PlanMasterController::_loadMissionComplete()
{
    if (_loadStep != 1) {
        return;
    }
    _loadStep = 2;
    if (_supportsFence()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadMissionComplete calling _geoFenceController.loadFromVehicle";
        _geoFenceController->loadFromVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadMissionComplete GeoFence not supported skipping";
        // The download replaces the whole plan, so a fence left from before must not stay in it.
        // No completion signal is awaited here; the next step is called directly, which works
        // because _loadStep is already 2.
        _geoFenceController->removeAll();
        _loadGeoFenceComplete();
    }
}

void PlanMasterController::_loadGeoFenceComplete()
{
    if (_loadStep != 2) {
        return;
    }
    _loadStep = 3;
    if (_supportsRally()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadGeoFenceComplete calling _rallyPointController.loadFromVehicle";
        _rallyPointController->loadFromVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadGeoFenceComplete Rally Points not supported skipping";
        // As with the fence, the old points go and the sequence is ended by a direct call.
        _rallyPointController->removeAll();
        _loadRallyPointsComplete();
    }
}

void PlanMasterController::_loadRallyPointsComplete()
{
    if (_loadStep != 3) {
        return;
    }
    _loadStep = 0;
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadRallyPointsComplete";
    // The plan is now the vehicle's: it has no file, and there is nothing to save or upload.
    _setCurrentPlanFile(QString());
    _setDirtyFlags(false, false);
}

// ---- upload ----

void PlanMasterController::sendToVehicle()
{
    // Comes before the item checks because it also finishes a mission still being taken in, so the
    // loop below sees the complete list.
    if (_transferRefused("sendToVehicle", tr("Upload not supported on high latency links."))) {
        return;
    }
    // Items that are not ready (a pattern still waiting for terrain, a shape that failed) would
    // go out at wrong places; the plan is not sent until every item is ready.
    for (int i = 0; i < _missionController->visualItems()->count(); i++) {
        const auto *item = _missionController->visualItems()->value<VisualMissionItem *>(i);
        if (item->readyForSaveState() != VisualMissionItem::ReadyForSave) {
            const QString text = tr("The plan is not ready to be sent: item %1 is incomplete or still waiting for terrain data.").arg(item->sequenceNumber());
            qCWarning(PlanMasterControllerLog).noquote() << text;
            MOX::showAppMessage(text);
            return;
        }
    }
    // A rally point whose ground height is still being looked up, or could not be found for an
    // AMSL altitude, has no altitude worth sending.
    if (_supportsRally() && !_rallyPointController->altitudesReady()) {
        const QString text = tr("The plan is not ready to be sent: a rally point is waiting for terrain data or needs its AMSL altitude entered.");
        qCWarning(PlanMasterControllerLog).noquote() << text;
        MOX::showAppMessage(text);
        return;
    }
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start mission sendToVehicle";
    // The result fields are reset together with the step, or a failure or edit from an earlier
    // upload would be counted against this one.
    _sendStep = 1;
    _sendFailed = false;
    _editedWhileSending = false;
    // The elements' own flags rise only on their first change: cleared here, an edit made while
    // the plan goes up is heard (each element clears its flag again once it is sent). The plan as
    // a whole stays due for saving.
    _clearElementDirtyFlags();
    _missionController->sendToVehicle();
}

void PlanMasterController::_sendMissionComplete(bool error)
{
    if (_sendStep != 1) {
        return;
    }
    // Errors are collected and do not stop the sequence. If the mission fails and the fence and
    // rally points succeed, all are still sent, _sendFailed ends true and the plan stays due for
    // upload.
    _sendFailed |= error;
    _sendStep = 2;
    if (_supportsFence()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start GeoFence sendToVehicle";
        _geoFenceController->sendToVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle GeoFence not supported skipping";
        // An unsupported element counts as sent without error, so it neither blocks the sequence
        // nor keeps the plan due for upload.
        _sendGeoFenceComplete(false);
    }
}

void PlanMasterController::_sendGeoFenceComplete(bool error)
{
    if (_sendStep != 2) {
        return;
    }
    _sendFailed |= error;
    _sendStep = 3;
    if (_supportsRally()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start rally sendToVehicle";
        _rallyPointController->sendToVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle Rally Points not support skipping";
        _sendRallyPointsComplete(false);
    }
}

void PlanMasterController::_sendRallyPointsComplete(bool error)
{
    if (_sendStep != 3) {
        return;
    }
    _sendFailed |= error;
    // Reset before the signals below, so that their slots see sendInProgress() as false and
    // _updateOverallDirty no longer treats an edit as made during the upload.
    _sendStep = 0;
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle Rally Point send complete, failed:" << _sendFailed;
    // Only a plan that every element took is on the vehicle, and only if nothing was edited while
    // it went up.
    if (_editedWhileSending) {
        // Raises both flags: the edit was held back while the transfer ran, and the vehicle has
        // the plan without it.
        _setDirtyForSave(true);
    } else if (!_sendFailed && _dirtyForUpload) {
        _dirtyForUpload = false;
        emit dirtyForUploadChanged(false);
    }
    emit sendToVehicleComplete(_sendFailed);
    if (_deleteWhenSendCompleted) {
        // This runs inside a signal of a child controller, so deletion waits for the event loop.
        // It happens after a failed upload too.
        deleteLater();
    }
}

// ---- removal ----

void PlanMasterController::removeAll()
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    // Items that a pending show would still announce no longer describe this plan.
    _showingVehiclePlan = false;
    // Emptying the elements is not an edit; without the guard each removal could mark the plan as
    // needing a save.
    _dirtyUpdateGuard = true;
    _missionController->removeAll();
    _geoFenceController->removeAll();
    _rallyPointController->removeAll();
    _dirtyUpdateGuard = false;
    _setDirtyFlags(false, false);
    // With a vehicle bound, the file name is kept.
    if (_offline) {
        _setCurrentPlanFile(QString());
    }
    setUserSelectedManualCreation(false);
}

void PlanMasterController::removeAllFromVehicle()
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    setUserSelectedManualCreation(false);
    if (_offline) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::removeAllFromVehicle called while offline";
        return;
    }
    // The vehicle holds no plan only once it has confirmed every removal.
    auto pending = std::make_shared<int>(0);
    // Both counters are shared with the callbacks, which may run long after this method has
    // returned.
    auto failed = std::make_shared<bool>(false);
    const auto track = [this, pending, failed](bool error) {
        *failed |= error;
        // Acts on the last confirmation only. With mission and fence under way the count goes from
        // 2 to 1 to 0, and one failure among them leaves the upload flag and file name as they
        // were.
        if ((--*pending == 0) && !*failed) {
            if (_dirtyForUpload) {
                _dirtyForUpload = false;
                emit dirtyForUploadChanged(false);
            }
            _setCurrentPlanFile(QString());
        }
    };
    // Generic because the controllers have equally named signals and methods but are of different
    // classes. An unsupported element is not counted, as no confirmation would come to bring the
    // count down.
    const auto start = [&](auto *controller, bool supported) {
        if (!supported || controller->syncInProgress()) {
            return;
        }
        // Counted and connected before the removal starts, so a confirmation cannot be missed. The
        // single-shot connection keeps a later removal from running this callback again with its
        // spent counters.
        ++*pending;
        (void) connect(controller, &std::remove_pointer_t<decltype(controller)>::removeAllComplete, this, track, Qt::SingleShotConnection);
        controller->removeAllFromVehicle();
    };
    start(_missionController, true);
    start(_geoFenceController, _supportsFence());
    start(_rallyPointController, _supportsRally());
}
