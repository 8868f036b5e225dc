// The fleet controller's batch actions: run each aircraft's own mission, pause, or return to
// launch on every selected aircraft. An action is prepared (every target checked, a confirmation
// text built) and then executed within kConfirmationWindowMs: the targets are checked again and
// each is handed its command in turn, with no synchronisation between aircraft. A result is
// settled only by the aircraft's flight-mode telemetry, a lost link, a disconnection, or
// kOutcomeWindowMs without the mode. Every command sent is written to the operation journal
// first.

#include "DroviFleetController.h"

#include "MissionManager.h"
#include "RuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VehicleSupports.h"

#include <algorithm>

namespace {

/// The flight mode that shows `action` took effect on `vehicle`; empty when it has none.
QString actionTargetMode(const Vehicle *vehicle, int action)
{
    switch (action) {
    case DroviFleetController::StartMission:
        return vehicle->missionFlightMode();
    case DroviFleetController::Pause:
        return vehicle->pauseFlightMode();
    case DroviFleetController::ReturnToLaunch:
        return vehicle->rtlFlightMode();
    default:
        return QString();
    }
}

bool isValidAction(int action)
{
    return (action >= DroviFleetController::StartMission) && (action <= DroviFleetController::ReturnToLaunch);
}

bool linkLost(const Vehicle *vehicle)
{
    const VehicleLinkManager *const links = vehicle->vehicleLinkManager();
    return !links || links->communicationLost();
}

} // namespace

QString DroviFleetController::actionName(int action)
{
    switch (action) {
    case StartMission:
        return tr("Run individual missions");
    case Pause:
        return tr("Pause");
    case ReturnToLaunch:
        return tr("Return");
    default:
        return QString();
    }
}

bool DroviFleetController::busy() const
{
    return _routeController->busy() || _preflightController->busy() || _resultsPending();
}

QVariantList DroviFleetController::results() const
{
    QVariantList list;
    for (const Result &result : _results) {
        list.append(QVariantMap{
            {QStringLiteral("vehicleId"), result.vehicleId},
            {QStringLiteral("status"), result.status},
            {QStringLiteral("pending"), result.pending},
        });
    }
    return list;
}

QString DroviFleetController::_checkAction(Vehicle *vehicle, int action) const
{
    const int row = vehicle ? _rowOf(vehicle) : -1;
    if (row < 0) {
        return tr("Aircraft disconnected.");
    }
    const int id = static_cast<int>(vehicle->id());
    if (linkLost(vehicle)) {
        return tr("Aircraft %1: link lost.").arg(id);
    }
    if (!vehicle->isInitialConnectComplete()) {
        return tr("Aircraft %1: connection is not ready.").arg(id);
    }
    if (!vehicle->armed()) {
        return tr("Aircraft %1: arm each aircraft before using batch operations.").arg(id);
    }
    // Each command refuses itself, without sending anything, on a vehicle that lacks what it
    // needs: such an action is refused here, so that no dispatch is journaled for a command that
    // never leaves the station. Return is a guided action with the vehicle.
    const VehicleSupports *const supports = vehicle->supports();
    if (actionTargetMode(vehicle, action).isEmpty() || !vehicle->flightModeSetAvailable() || !supports
        || ((action == Pause) && !supports->pauseVehicle()) || ((action == ReturnToLaunch) && !supports->guidedMode())) {
        return tr("Aircraft %1: operation is not supported.").arg(id);
    }
    if (action != StartMission) {
        return QString();
    }
    const MissionManager *const missions = vehicle->missionManager();
    if (!missions || missions->inProgress() || (data(index(row), MissionCountRole).toInt() <= 0)) {
        return tr("Aircraft %1: upload and verify its independent mission first.").arg(id);
    }
    if (!vehicle->airborne()) {
        return tr("Aircraft %1: use preflight checks and Take off and run missions to start from the ground.").arg(id);
    }
    return QString();
}

bool DroviFleetController::prepareAction(int action)
{
    cancelPreparedAction();
    if (((action == Pause) || (action == ReturnToLaunch)) && _preflightController->busy()) {
        // Stopping the aircraft comes before a staged takeoff: no further takeoffs.
        _preflightController->cancel();
    }
    if (busy()) {
        return _setError(tr("Wait for the current batch operation to return its results."));
    }
    if (!isValidAction(action) || _selected.isEmpty()) {
        return _setError(tr("Select aircraft and a valid operation first."));
    }

    QList<QPointer<Vehicle>> candidates;
    QStringList ids;
    for (const QPointer<Vehicle> &vehicle : std::as_const(_rows)) {
        if (!vehicle || !_selected.contains(static_cast<int>(vehicle->id()))) {
            continue;
        }
        const QString refusal = _checkAction(vehicle.data(), action);
        if (!refusal.isEmpty()) {
            return _setError(refusal);
        }
        candidates.append(vehicle);
        ids.append(QString::number(vehicle->id()));
    }
    if (candidates.size() != _selected.size()) {
        return _setError(tr("The connection has changed. Select the aircraft again."));
    }

    _prepared = candidates;
    _preparedAction = action;
    _preparedAtMs = _nowMs();
    _confirmation = tr("%1\nAircraft: %2\nCommands are sent individually; synchronized execution is not guaranteed.")
                        .arg(actionName(action), ids.join(QStringLiteral(", ")));
    _lastError.clear();
    qCDebug(DroviFleetControllerLog) << "Prepared" << actionName(action) << "for aircraft" << ids;
    emit operationChanged();
    return true;
}

bool DroviFleetController::executePreparedAction()
{
    if (_prepared.isEmpty() || (_preparedAction < 0) || busy() || (_preparedAtMs < 0)
        || ((_nowMs() - _preparedAtMs) > kConfirmationWindowMs)) {
        cancelPreparedAction();
        return _setError(tr("The operation confirmation has expired. Select the operation again."));
    }
    const QList<QPointer<Vehicle>> targets = _prepared;
    const int action = _preparedAction;
    // The confirmation is used up; its change is announced with the results, once the commands
    // left (the page's bindings are not what the aircraft should wait for).
    _clearPrepared();

    for (const QPointer<Vehicle> &vehicle : targets) {
        const QString refusal = _checkAction(vehicle.data(), action);
        if (!refusal.isEmpty()) {
            return _setError(refusal);
        }
    }

    // The journal's lines of this batch are written once every command left: a hundred
    // aircraft's rows, a snapshot synced to the disk and sixteen dispatch records had held the
    // last command back by 40 to 190 ms. Its records hold each dispatch before the command.
    const DroviFleetAudit::JournalHold journalHold(*_audit);

    _results.clear();
    QList<Vehicle *> batchVehicles;
    for (const QPointer<Vehicle> &vehicle : targets) {
        if (vehicle) {
            batchVehicles.append(vehicle.data());
        }
    }
    _audit->beginBatch(actionName(action), batchVehicles);
    for (const QPointer<Vehicle> &vehicle : targets) {
        Result result;
        result.vehicle = vehicle;
        result.vehicleId = vehicle ? static_cast<int>(vehicle->id()) : 0;
        result.targetMode = vehicle ? actionTargetMode(vehicle.data(), action) : QString();
        result.status = tr("Waiting for flight mode telemetry");
        _results.append(result);
    }

    const bool startsMission = (action == StartMission);
    for (const QPointer<Vehicle> &target : targets) {
        Vehicle *const vehicle = target.data();
        if (!vehicle) {
            continue;
        }
        // Sending to one aircraft can change the state of the next (signals run synchronously):
        // each is checked again just before its command.
        const QString refusal = _checkAction(vehicle, action);
        if (!refusal.isEmpty()) {
            for (Result &result : _results) {
                if (result.vehicle == vehicle) {
                    result.status = refusal;
                    result.pending = false;
                }
            }
            continue;
        }
        QString targetMode;
        for (Result &result : _results) {
            if (result.vehicle == vehicle) {
                result.dispatched = true;
                result.dispatchMs = _nowMs();
                targetMode = result.targetMode;
            }
        }
        if (vehicle->flightMode() == targetMode) {
            // Already there: nothing to send; the next status tick confirms it.
            qCDebug(DroviFleetControllerLog) << "Aircraft" << vehicle->id() << "already flies" << targetMode;
            continue;
        }
        _audit->recordCommandDispatched(vehicle, startsMission ? QStringLiteral("start") : QStringLiteral("mode"),
                                        startsMission ? DroviFleetAudit::kMissionStartCommand : DroviFleetAudit::kSetModeCommand, targetMode);
        qCDebug(DroviFleetControllerLog) << "Aircraft" << vehicle->id() << actionName(action) << "sent, target mode" << targetMode;
        switch (action) {
        case StartMission:
            vehicle->startMission();
            break;
        case Pause:
            vehicle->pauseVehicle();
            break;
        default:
            vehicle->guidedModeRTL(false);
            break;
        }
    }
    emit operationChanged();
    _refreshStatus();
    return true;
}

bool DroviFleetController::_settleResults()
{
    bool changed = false;
    const qint64 now = _nowMs();
    for (Result &result : _results) {
        if (!result.pending) {
            continue;
        }
        Vehicle *const vehicle = result.vehicle.data();
        if (!vehicle || (_rowOf(vehicle) < 0) || linkLost(vehicle)) {
            result.status = tr("Link lost; operation result unknown");
        } else if (!result.dispatched) {
            continue;
        } else if (vehicle->flightMode() == result.targetMode) {
            result.status = tr("Mode confirmed: %1").arg(result.targetMode);
        } else if ((now - result.dispatchMs) < kOutcomeWindowMs) {
            continue;
        } else {
            result.status = tr("Timed out; mode not confirmed");
        }
        result.pending = false;
        changed = true;
        qCDebug(DroviFleetControllerLog) << "Aircraft" << result.vehicleId << "result:" << result.status;
    }
    return changed;
}

void DroviFleetController::_settleRemoved(const Vehicle *vehicle)
{
    for (Result &result : _results) {
        if (result.pending && (result.vehicle == vehicle)) {
            result.status = tr("Disconnected; operation result unknown");
            result.pending = false;
        }
    }
}

bool DroviFleetController::_resultsPending() const
{
    return std::any_of(_results.cbegin(), _results.cend(), [](const Result &result) { return result.pending; });
}

qint64 DroviFleetController::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}
