// The mission controller's exchange with the manager vehicle: download into visual items,
// upload of the converted items, removal, the vehicle's current item and resuming.

#include "MissionController.h"

#include <cmath>

#include "FirmwarePlugin.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "MissionManager.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "MemoryAllocatorTuning.h"
#include "StagedTask.h"
#include "StepwiseTask.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"

#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QtNumeric>

#include <memory>

bool MissionController::_homeIsItemZero() const
{
    const Vehicle *vehicle = _masterController->controllerVehicle();
    return vehicle && vehicle->firmwarePlugin() && vehicle->firmwarePlugin()->missionHasHomeItem();
}

void MissionController::managerVehicleChanged(Vehicle *managerVehicle)
{
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
    _managerConnections.clear();
    _missionManager = nullptr;
    if (!managerVehicle) {
        qCWarning(MissionControllerLog) << "MissionController::managerVehicleChanged managerVehicle=NULL";
        return;
    }
    _missionManager = managerVehicle->missionManager();
    _managerConnections = {
        connect(_missionManager, &PlanManager::newMissionItemsAvailable, this, &MissionController::_newMissionItemsAvailableFromVehicle),
        connect(_missionManager, &PlanManager::sendComplete, this, &MissionController::_managerSendComplete),
        connect(_missionManager, &PlanManager::removeAllComplete, this, &MissionController::_managerRemoveAllComplete),
        connect(_missionManager, &PlanManager::inProgressChanged, this, &MissionController::syncInProgressChanged),
        connect(_missionManager, &PlanManager::progressPctChanged, this,
                [this](double progress) {
                    if (!qFuzzyCompare(1.0 + progress, 1.0 + _progressPct)) {
                        _progressPct = progress;
                        emit progressPctChanged(progress);
                    }
                }),
        connect(_missionManager, &PlanManager::currentIndexChanged, this, &MissionController::_currentMissionIndexChanged),
        connect(_missionManager, &PlanManager::lastCurrentIndexChanged, this, &MissionController::resumeMissionIndexChanged),
        connect(_missionManager, &PlanManager::resumeMissionReady, this, &MissionController::resumeMissionReady),
        connect(_missionManager, &PlanManager::resumeMissionUploadFail, this, &MissionController::resumeMissionUploadFail),
        connect(managerVehicle, &Vehicle::vehicleTypeChanged, this, &MissionController::complexMissionItemsChanged),
    };
    emit resumeMissionIndexChanged();
}

bool MissionController::containsItems() const
{
    return _visualItems->count() > 1;
}

bool MissionController::syncInProgress() const
{
    return (_missionManager && _missionManager->inProgress()) || takingInItems();
}

bool MissionController::takingInItems() const
{
    return _adoptTask && _adoptTask->isRunning();
}

void MissionController::finishTakingIn()
{
    if (_adoptTask) {
        _adoptTask->finish();
    }
}

bool MissionController::dirty() const
{
    return _visualItems->dirty();
}

void MissionController::setDirty(bool dirty)
{
    _visualItems->setDirty(dirty);
}

void MissionController::loadFromVehicle()
{
    if (_masterController->offline() || !_missionManager) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::loadFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::loadFromVehicle called while syncInProgress";
        return;
    }
    _requestItems();
    _missionManager->loadFromVehicle();
}

void MissionController::removeAllFromVehicle()
{
    if (_masterController->offline() || !_missionManager) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::removeAllFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::removeAllFromVehicle called while syncInProgress";
        return;
    }
    _requestItems();
    _missionManager->removeAll();
}

void MissionController::convertToMissionItems(QList<MissionItem *> &items, QObject *parent) const
{
    for (int i = 0; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        item->appendMissionItems(items, parent);
    }
}

void MissionController::sendToVehicle()
{
    if (_masterController->offline() || !_missionManager) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::sendToVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::sendToVehicle called while syncInProgress";
        return;
    }
    qCDebug(MissionControllerLog) << "MissionControllerLog::sendToVehicle";
    QList<MissionItem *> items;
    // A mission of only the settings item sends no items at all (not a lone home item).
    if (_visualItems->count() > 1) {
        // A plan longer than the protocol carries is refused before its mission items are made:
        // a hundred thousand of them, made and deleted again, held the GUI thread for a second.
        const auto *last = _visualItems->value<VisualMissionItem *>(_visualItems->count() - 1);
        if (last && _missionManager->refuseOverlongWrite(qsizetype(last->lastSequenceNumber()) + 1)) {
            return;
        }
        convertToMissionItems(items, _missionManager);
    }
    // The list stays marked dirty until the vehicle has confirmed the upload.
    _missionManager->writeMissionItems(items);
}

bool MissionController::showPlanFromManagerVehicle()
{
    qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle _flyView" << _masterController->flyView();
    if (_masterController->offline() || !_missionManager) {
        qCCritical(MissionControllerLog) << "MissionController::showPlanFromManagerVehicle called while offline";
        return true;
    }
    if (!_masterController->managerVehicle()->initialPlanRequestComplete()) {
        qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: !initialPlanRequestComplete, wait for signal";
        return true;
    }
    if (syncInProgress()) {
        qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: syncInProgress wait for signal";
        return true;
    }
    qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: sync complete simulate signal";
    _requestItems();
    _newMissionItemsAvailableFromVehicle(false);
    return false;
}

void MissionController::_requestItems()
{
    _itemsRequested = true;
    ++_itemsRequests;
}

void MissionController::_managerSendComplete(bool error)
{
    if (!error) {
        setDirty(false);
        if (_masterController->flyView()) {
            (void) showPlanFromManagerVehicle();
        }
    }
    emit sendComplete(error);
}

void MissionController::_managerRemoveAllComplete(bool error)
{
    if (!error) {
        (void) showPlanFromManagerVehicle();
    }
    _itemsRequested = false;
    emit removeAllComplete(error);
}

void MissionController::_takePendingVehicleItems()
{
    // A transfer under way ends with the newest items, which are taken then.
    if (!_vehicleItemsPending || !_masterController->shown() || !_missionManager || _missionManager->inProgress()) {
        return;
    }
    _newMissionItemsAvailableFromVehicle(_pendingRemoveAll);
}

VisualMissionItem *MissionController::_visualItemFromMissionItem(const MissionItem &missionItem, MissionSettingsItem *settingsItem)
{
    const MissionCommandUIInfo *info = MissionCommandTree::instance()->getUIInfo(_masterController->controllerVehicle(), 0, missionItem.command());
    if (info && info->isTakeoffCommand()) {
        // A takeoff that is already on the vehicle is complete: no placement step.
        auto *takeoff = new TakeoffMissionItem(missionItem, _masterController, _masterController->flyView(), settingsItem);
        takeoff->setWizardMode(false);
        return takeoff;
    }
    return new SimpleMissionItem(_masterController, _masterController->flyView(), missionItem);
}

void MissionController::_newMissionItemsAvailableFromVehicle(bool removeAllRequested)
{
    const QList<MissionItem *> &items = _missionManager->missionItems();
    qCDebug(MissionControllerLog) << "_newMissionItemsAvailableFromVehicle flyView:count" << _masterController->flyView() << items.count();
    // A download nobody asked for does not replace a plan being edited.
    if (!_masterController->flyView() && !removeAllRequested && !_itemsRequested && containsItems()) {
        emit loadComplete();
        return;
    }

    cancelBuilding();
    // A view that is not on screen builds nothing: it takes the vehicle's newest items once it
    // is shown (the fly view and the plan view do not both build a large mission at the start).
    if (!_masterController->shown()) {
        _vehicleItemsPending = true;
        _pendingRemoveAll = _pendingRemoveAll || removeAllRequested;
        return;
    }
    _vehicleItemsPending = false;
    _pendingRemoveAll = false;
    const quint64 request = _itemsRequests;
    // Deleted with the build when it is cancelled.
    auto built = std::make_shared<PendingItems>();
    auto *settingsItem = new MissionSettingsItem(_masterController, _masterController->flyView());
    built->items.append(settingsItem);
    // The mission's altitudes are reckoned from one home in every view: the vehicle's own, above
    // mean sea level, where it has reported one; otherwise the mission's item 0 where the
    // firmware keeps home there.
    int first = 0;
    const QGeoCoordinate vehicleHome = _masterController->managerVehicle()->homePosition();
    const bool vehicleHomeKnown = vehicleHome.isValid() && std::isfinite(vehicleHome.altitude());
    if (_homeIsItemZero() && !items.isEmpty()) {
        const QGeoCoordinate home = items.first()->coordinate();
        if (!vehicleHomeKnown && home.isValid() && !((home.latitude() == 0) && (home.longitude() == 0))) {
            settingsItem->setCoordinate(home);
        }
        first = 1;
    }
    if (vehicleHomeKnown || ((first == 0) && vehicleHome.isValid())) {
        settingsItem->setCoordinate(vehicleHome);
    }

    // The vehicle's items, a few at a time on a large mission; a newer download (or a later
    // build) cancels this one, and items the manager drops meanwhile end it as well.
    auto sources = std::make_shared<QList<QPointer<MissionItem>>>();
    for (int i = first; i < items.count(); i++) {
        sources->append(items.at(i));
    }
    auto next = std::make_shared<qsizetype>(0);
    const auto part = [this, sources, next, built, settingsItem]() {
        if (*next >= sources->count()) {
            return false;
        }
        const MissionItem *source = sources->at((*next)++).data();
        if (!source) {
            *next = sources->count() + 1;  // gone: the build ends without a result
            return false;
        }
        built->items.append(_visualItemFromMissionItem(*source, settingsItem));
        return *next < sources->count();
    };
    const auto done = [this, sources, next, built, request]() {
        if (_buildTask) {
            _buildTask->deleteLater();
            _buildTask = nullptr;
        }
        if (*next > sources->count()) {
            return;
        }
        built->taken = true;
        QList<VisualMissionItem *> newItems;
        for (const QPointer<VisualMissionItem> &item : std::as_const(built->items)) {
            newItems.append(item.data());
        }
        _takeItemsFromVehicle(newItems, request);
    };
    _buildTask = new StepwiseTask(part, done, this);
    if (sources->count() > stepwiseItemCount) {
        _buildTask->start();
    } else {
        _buildTask->runToEnd();
    }
}

void MissionController::_takeItemsFromVehicle(const QList<VisualMissionItem *> &newItems, quint64 request)
{
    // Landing sequences become landing patterns again, and the camera and speed commands go back
    // into the mission start and the sections of the items that wrote them, as a plan file
    // with the same items reads.
    if (newItems.count() > stepwiseItemCount) {
        _foldInSteps(newItems, [this, request](const QList<VisualMissionItem *> &folded) { _takeFoldedItemsFromVehicle(folded, request); });
        return;
    }
    _takeFoldedItemsFromVehicle(_scanForAdditionalSettings(newItems, _masterController), request);
}

void MissionController::_takeFoldedItemsFromVehicle(const QList<VisualMissionItem *> &newItems, quint64 request)
{
    // A plan without home gets one near its first item before the list is connected and shown:
    // placed later, it would be announced to every item and view a second time.
    auto *settings = newItems.isEmpty() ? nullptr : qobject_cast<MissionSettingsItem *>(newItems.first());
    if (!_masterController->flyView() && settings && !settings->coordinate().isValid()) {
        if (const QGeoCoordinate home = _homeNear(newItems, QGeoCoordinate()); home.isValid()) {
            settings->setCoordinate(home);
        }
    }
    if (newItems.count() > stepwiseItemCount) {
        _initInSteps(newItems, [this, newItems, request]() { _adoptInStages(newItems, request); }, true);
        return;
    }
    adoptVisualItems(newItems);
    setGlobalAltitudeFrame((newItems.count() > 1) ? MOXAltitudeFrame::AltitudeFrameMixed : MOXAltitudeFrame::AltitudeFrameRelative);
    setDirty(false);
    _finishTakingItemsFromVehicle(request, false);
}

void MissionController::_adoptInStages(const QList<VisualMissionItem *> &items, quint64 request)
{
    _adoptConnectedInStages(
        items,
        // Marked as the vehicle holds it.
        [this, items]() {
            setGlobalAltitudeFrame((items.count() > 1) ? MOXAltitudeFrame::AltitudeFrameMixed : MOXAltitudeFrame::AltitudeFrameRelative);
            setDirty(false);
        },
        [this, request]() {
            // Clean since the first stage: anything else is an edit made in between.
            _finishTakingItemsFromVehicle(request, dirty());
        });
}

void MissionController::adoptVisualItemsInStages(const QList<VisualMissionItem *> &items, const std::function<void(bool editedMeanwhile)> &adopted)
{
    // One being built in steps would replace these when done: it no longer applies.
    cancelBuilding();
    _adoptConnectedInStages(
        items, [this]() { setDirty(false); },
        [this, adopted]() {
            if (adopted) {
                adopted(dirty());
            }
        });
}

void MissionController::_adoptConnectedInStages(const QList<VisualMissionItem *> &items, const std::function<void()> &swapped,
                                                const std::function<void()> &adopted)
{
    finishTakingIn();
    if (_adoptTask) {
        _adoptTask->deleteLater();
    }
    auto swap = std::make_shared<ListSwap>();
    const QList<std::function<void()>> stages = {
        // The list and its views.
        [this, items, swap, swapped]() {
            *swap = _swapInVisualItems(items, true);
            if (swapped) {
                swapped();
            }
        },
        // What listens to the plan as a whole (each item hears of its home here).
        [this, swap]() { _announceSwappedItems(*swap); },
        // The mission start is the current item, unless one was chosen meanwhile.
        [this]() {
            if (!_masterController->flyView() && (_currentPlanViewSeqNum < 0)) {
                setCurrentPlanViewSeqNum(0, true);
            }
        },
        [this, adopted, large = items.count() > stepwiseItemCount]() {
            _requestHeldRecalcs();
            emit syncInProgressChanged(syncInProgress());
            if (adopted) {
                adopted();
            }
            if (large) {
                // What a large plan's reading or download passed through (the file's parsed
                // contents, the items as they came) is freed by now, once this task has let go
                // of its stages; without this it stays resident until a plan of its size again.
                QTimer::singleShot(0, this, []() { QThreadPool::globalInstance()->start(&MemoryAllocatorTuning::releaseFreedMemory); });
            }
        },
    };
    _adoptTask = new StagedTask(stages, this);
    emit syncInProgressChanged(true);
    _adoptTask->start();
}

void MissionController::_finishTakingItemsFromVehicle(quint64 request, bool editedMeanwhile)
{
    // A download asked for while these items were taken in is still to come.
    if (_itemsRequests == request) {
        _itemsRequested = false;
    }
    emit newItemsFromVehicle();
    emit loadComplete();
    // Showing the vehicle's plan marks it clean; a change made while it was taken in stays.
    if (editedMeanwhile) {
        setDirty(false);
        setDirty(true);
    }
}

int MissionController::currentMissionIndex() const
{
    if (!_masterController->flyView() || !_missionManager) {
        return -1;
    }
    const int index = _missionManager->currentIndex();
    return (index >= 0 && !_homeIsItemZero()) ? index + 1 : index;
}

void MissionController::_currentMissionIndexChanged(int sequenceNumber)
{
    if (!_masterController->flyView()) {
        return;
    }
    if (!_homeIsItemZero()) {
        sequenceNumber++;
    }
    for (int i = 0; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        item->setIsCurrentItem(item->sequenceNumber() == sequenceNumber);
    }
    emit currentMissionIndexChanged(currentMissionIndex());
}

int MissionController::resumeMissionIndex() const
{
    if (!_masterController->flyView() || !_missionManager) {
        return 0;
    }
    int index = _missionManager->lastCurrentIndex();
    if (!_homeIsItemZero()) {
        index++;
    }
    const auto *last = _visualItems->value<VisualMissionItem *>(_visualItems->count() - 1);
    if ((index > 1) && last && (index != last->lastSequenceNumber())) {
        return index - 1;
    }
    return 0;
}

void MissionController::resumeMission(int resumeIndex)
{
    if (!_missionManager) {
        return;
    }
    _missionManager->generateResumeMission(_homeIsItemZero() ? resumeIndex : resumeIndex - 1);
}
