/*
 * Works out whether the vehicle can arm, take off and start a mission, together with an overall
 * status. Signals from the vehicle, the checklist settings and a wait timer lead to update(),
 * which takes a snapshot of the inputs and lets compute() judge it from the best source available.
 * The adjust functions may then change the result, before an unfinished initial connect or an
 * enforced checklist overrides it. Listeners are notified only when the published result differs.
 */
#include "VehicleReadiness.h"

#include "AppSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleSetupStatus.h"

MOX_LOGGING_CATEGORY(VehicleReadinessLog, "Vehicle.VehicleReadiness")

namespace VehicleReadinessDetail {

// Bit n of the mask stands for mode group n: mask 5 allows groups 0 and 2 but not 1. The range
// check refuses negative groups and keeps the shift below 64, beyond which it would be undefined.
bool allowed(quint64 mask, int group)
{
    return (group >= 0) && (group <= 63) && (mask & (quint64(1) << group));
}

// Null until the settings manager is initialized; both callers then leave the checklist out.
AppSettings *appSettings()
{
    SettingsManager *manager = SettingsManager::instance();
    return (manager && manager->initialized()) ? manager->appSettings() : nullptr;
}

} // namespace VehicleReadinessDetail

using namespace VehicleReadinessDetail;

VehicleReadiness::VehicleReadiness(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _healthReportWaitTimer.setSingleShot(true);
    _healthReportWaitTimer.setInterval(healthReportWaitMs);
    (void) connect(&_healthReportWaitTimer, &QTimer::timeout, this, &VehicleReadiness::_healthReportWaitTimeout);

    // Apart from initialConnectComplete, these signals only prompt a new computation. update()
    // reads every input again, so their order does not matter.
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::armedChanged, this, &VehicleReadiness::update);
        (void) connect(_vehicle, &Vehicle::readyToFlyAvailableChanged, this, &VehicleReadiness::update);
        (void) connect(_vehicle, &Vehicle::readyToFlyChanged, this, &VehicleReadiness::update);
        (void) connect(_vehicle, &Vehicle::allSensorsHealthyChanged, this, &VehicleReadiness::update);
        (void) connect(_vehicle, &Vehicle::checkListStateChanged, this, &VehicleReadiness::update);
        (void) connect(_vehicle, &Vehicle::initialConnectComplete, this, &VehicleReadiness::initialConnectComplete);
    }
    if (AppSettings *settings = appSettings()) {
        (void) connect(settings->useChecklist(), &Fact::rawValueChanged, this, &VehicleReadiness::update);
        (void) connect(settings->enforceChecklist(), &Fact::rawValueChanged, this, &VehicleReadiness::update);
    }
}

QPair<QString, QString> VehicleReadiness::modesForAction(Action action) const
{
    Q_UNUSED(action);
    return {};
}

void VehicleReadiness::initialConnectComplete()
{
    // The wait for a health report counts from the end of the initial connect. The update below
    // does not wait for it, so the status can leave Syncing at once.
    _healthReportWaitTimer.start();
    update();
}

void VehicleReadiness::_healthReportWaitTimeout()
{
    // Must be set before update(), so that compute() stops waiting and falls through to the
    // pre-arm or sensor inputs.
    _healthReportWaitExpired = true;
    const Inputs inputs = _inputSource ? _inputSource() : _vehicleInputs();
    // Vehicles that do not support health checks also reach this timeout, but for them a missing
    // report is normal.
    if (inputs.healthChecksSupported && !inputs.healthReportPresent) {
        qCWarning(VehicleReadinessLog) << "No health and arming check report received, falling back to other sources";
    }
    update();
}

VehicleReadiness::Inputs VehicleReadiness::_vehicleInputs() const
{
    Inputs inputs;
    if (!_vehicle) {
        return inputs;
    }
    inputs.armed = _vehicle->armed();
    // The checklist state and the health report join the inputs here as they become part of
    // the vehicle; until then they do not block.
    inputs.initialConnectComplete = _vehicle->isInitialConnectComplete();
    inputs.preArmAvailable = _vehicle->readyToFlyAvailable();
    inputs.preArmPassed = _vehicle->readyToFly();
    inputs.sensorsHealthy = _vehicle->allSensorsHealthy();
    // A vehicle without a setup plug-in (none is made for offline editing) has nothing to set up.
    inputs.setupComplete = _vehicle->autopilotPlugin() ? _vehicle->autopilotPlugin()->setupComplete() : true;
    // An enforced checklist keeps a disarmed vehicle from arming until it has passed.
    if (AppSettings *settings = appSettings()) {
        inputs.checklistBlocksArming = settings->useChecklist()->rawValue().toBool() && settings->enforceChecklist()->rawValue().toBool()
                                       && (_vehicle->checkListState() != Vehicle::CheckListPassed);
    }
    return inputs;
}

// The sources are tried in order: a health report, a pause while one is still expected, the
// pre-arm result, and last the sensor and setup state. A report that arrives after the wait has
// expired still takes precedence.
VehicleReadiness::Result VehicleReadiness::compute(const Inputs &inputs, bool healthReportWaitExpired)
{
    Result result;
    if (inputs.healthReportPresent) {
        const int current = inputs.currentModeGroup;
        result.canArm = inputs.armed ? allowed(inputs.canRunMask, current) : allowed(inputs.canArmMask, current);
        // A negative group stands for the current mode. Disarmed in group 2 with arm group -1 and
        // target group 4, the action needs bit 2 of canArmMask and bit 4 of canRunMask. Once
        // armed, only bit 4 of canRunMask counts. When both groups are the same, a disarmed
        // vehicle needs just the arming bit.
        const auto canDo = [&inputs, current](int armGroup, int targetGroup) {
            const int arm = (armGroup < 0) ? current : armGroup;
            const int target = (targetGroup < 0) ? current : targetGroup;
            if (inputs.armed) {
                return allowed(inputs.canRunMask, target);
            }
            bool can = allowed(inputs.canArmMask, arm);
            if (arm != target) {
                can = can && allowed(inputs.canRunMask, target);
            }
            return can;
        };
        result.canTakeoff = canDo(inputs.takeoffArmGroup, inputs.takeoffTargetGroup);
        result.canStartMission = canDo(inputs.missionArmGroup, inputs.missionTargetGroup);
        // With no current group canArm is false merely for lack of information, so the status is
        // Unknown rather than NotReady.
        result.status = (current < 0) ? Unknown : (result.canArm ? Ready : NotReady);
    } else if (inputs.healthChecksSupported && !healthReportWaitExpired) {
        result.status = Unknown;
    } else if (inputs.preArmAvailable) {
        result.canArm = result.canTakeoff = result.canStartMission = inputs.preArmPassed;
        result.status = inputs.preArmPassed ? Ready : NotReady;
    } else {
        // Nothing here reports on arming, so no action is refused and only the status reflects
        // sensors and setup. An armed vehicle is Ready whatever those two say.
        result.canArm = result.canTakeoff = result.canStartMission = true;
        result.status = (inputs.armed || (inputs.sensorsHealthy && inputs.setupComplete)) ? Ready : NotReady;
    }
    return result;
}

void VehicleReadiness::update()
{
    const Inputs inputs = _inputSource ? _inputSource() : _vehicleInputs();
    qCDebug(VehicleReadinessLog) << "armed:" << inputs.armed << "initialConnectComplete:" << inputs.initialConnectComplete
                                 << "checklistBlocksArming:" << inputs.checklistBlocksArming << "healthChecks supported/reported:"
                                 << inputs.healthChecksSupported << inputs.healthReportPresent << "currentModeGroup:" << inputs.currentModeGroup
                                 << "takeoff arm/target:" << inputs.takeoffArmGroup << inputs.takeoffTargetGroup
                                 << "startMission arm/target:" << inputs.missionArmGroup << inputs.missionTargetGroup
                                 << "canArm:" << Qt::hex << inputs.canArmMask << "canRun:" << inputs.canRunMask << Qt::dec
                                 << "prearm available/passed:" << inputs.preArmAvailable << inputs.preArmPassed
                                 << "sensorsHealthy:" << inputs.sensorsHealthy << "setupComplete:" << inputs.setupComplete;

    Result result = compute(inputs, _healthReportWaitExpired);
    // The adjustments come before the overrides below, so they cannot lift Syncing or a blocking
    // checklist.
    result.canArm = adjustCanArm(result.canArm);
    result.canTakeoff = adjustCanTakeoff(result.canTakeoff);
    result.canStartMission = adjustCanStartMission(result.canStartMission);
    result.status = adjustStatus(result.status);

    // Syncing wins over the checklist. The checklist applies only while disarmed, so a vehicle
    // that is already armed keeps its computed result.
    if (!inputs.initialConnectComplete) {
        result = Result{ false, false, false, Syncing };
    } else if (!inputs.armed && inputs.checklistBlocksArming) {
        result = Result{ false, false, false, NotReady };
    }

    if ((result.canArm != _published.canArm) || (result.canTakeoff != _published.canTakeoff)
        || (result.canStartMission != _published.canStartMission) || (result.status != _published.status)) {
        // Stored before the signal, so that a slot reading the state sees the new values.
        // Unchanged results return silently, which matters because many inputs can trigger an
        // update.
        _published = result;
        qCDebug(VehicleReadinessLog) << "canArm:" << result.canArm << "canTakeoff:" << result.canTakeoff
                                     << "canStartMission:" << result.canStartMission << "status:" << result.status;
        emit readinessChanged();
    }
}
