// The staged takeoff of DroviPreflightController: execute, the stages, the command results and
// the tick that re-checks every member.

#include "DroviPreflightController.h"

#include <algorithm>
#include <cmath>

#include "DroviFleetAudit.h"
#include "DroviRoutePlan.h"
#include "MavCommandQueue.h"
#include "MissionManager.h"
#include "Vehicle.h"

namespace {
// These labels tell the journal which takeoff stage a dispatched command belongs to.
const QString kModeStage = QStringLiteral("mode");
const QString kArmStage = QStringLiteral("arm");
const QString kStartStage = QStringLiteral("start");
} // namespace

// Runs only the first step itself. Later steps are started from _tick through _advanceStage, and
// from the second read-back, so the result true means the takeoff is under way, not that anything
// has flown. Returning busy() covers a first step that already stopped the operation.
bool DroviPreflightController::execute()
{
    // _sending refuses a call that arrives while a mode or start command is being sent. The age
    // limit is inclusive: a check 30000 ms old is still accepted, one of 30001 ms is not.
    if (!_ready || busy() || _sending || (_readyMs < 0) || ((_nowMs() - _readyMs) > kReadyMs)) {
        return stop(tr("Checks expired. Check the entire fleet again."));
    }
    // The tick does the same re-check, but its last pass may be a whole tick old, so the fleet is
    // checked again right before the first command.
    const QString recheck = recheckFleet(false);
    if (!recheck.isEmpty()) {
        return stop(recheck);
    }
    // No stop() here, because a failed check has already stopped the operation and set its
    // message.
    if (!checkMissionsAndSeparation()) {
        return false;
    }
    // Must be cleared before the first step: _tick tests _ready first and would otherwise stay in
    // its ready branch and never advance a stage. It also makes a second execute() fail.
    _ready = false;
    if (_audit) {
        _audit->invalidateChecks(tr("Checks consumed by launch; monitor actual flight state"));
    }
    _index = 0;
    _guidedModeStep();
    return busy();
}

// Handles the member at _index. execute() enters with 0, and _advanceStage comes back with the
// next index once that member has confirmed both Guided mode and its first mission item, so the
// aircraft are prepared strictly one after another.
void DroviPreflightController::_guidedModeStep()
{
    // Past the last member the modes are done. _modesPrepared marks the read-back that starts here
    // as the one after the mode changes, and _index restarts at 0 because the read-back also walks
    // the members one by one.
    if (_index >= _members.size()) {
        _modesPrepared = true;
        _setStage(Readback);
        _index = 0;
        _readbackStep();
        return;
    }
    Member &member = _members[_index];
    const QString gate = checkAircraft(member.vehicle, false, true);
    if (!gate.isEmpty() || !member.vehicle) {
        (void) stop(_aircraftText(member.vehicleId, gate));
        return;
    }
    _setStage(GuidedMode);
    _restartStageTimer();
    member.status = tr("Preparing Guided mode while disarmed");
    _succeeded = false;
    _message = tr("Preparing modes for the entire fleet and reading missions again before normal arming and mission start. A failure stops "
                  "further operations.");
    // changed() runs connected slots at once, and one of them may cancel the operation or begin
    // another. The generation is compared first, before _index is used on a member list that may
    // have been replaced, and the vehicle is fetched again rather than through the old reference.
    const int generation = _generation;
    emit changed();
    if ((generation != _generation) || (_stage != GuidedMode) || !_members.at(_index).vehicle) {
        return;
    }
    Vehicle *const vehicle = _members.at(_index).vehicle;
    // While this is set _tick returns at once, so a tick triggered from inside the call cannot
    // advance or stop a stage whose command is only half sent.
    _sending = true;
    if (_audit) {
        _audit->recordCommandDispatched(vehicle, kModeStage, MAV_CMD_DO_SET_MODE, QString());
    }
    vehicle->setGuidedMode(true);
    _sending = false;
    // Ticks immediately instead of waiting up to 100 ms, so an aircraft already in Guided mode
    // moves straight on to its first-item step.
    if (generation == _generation) {
        _tick();
    }
}

// Unlike the other command stages this one addresses the whole fleet in a single pass without
// waiting between aircraft. _commandResult collects the answers and _advanceStage waits until
// every member is confirmed armed.
void DroviPreflightController::_armingStep()
{
    const QString recheck = recheckFleet(false);
    if (!recheck.isEmpty()) {
        (void) stop(recheck);
        return;
    }
    _setStage(Arming);
    // No member is current during arming: results are matched by vehicle, and any order of answers
    // is fine.
    _index = -1;
    _restartStageTimer();
    _succeeded = false;
    _message = tr("Fleet modes and missions verified. Normal arming is in progress; missions start only after all aircraft confirm. "
                  "Automatic disarming parameters are unchanged.");
    for (Member &member : _members) {
        // The accepted flag is shared by arming and mission start, so it is cleared before each
        // use.
        member.accepted = false;
        member.status = tr("Waiting for normal arming confirmation from the entire fleet");
    }
    const int generation = _generation;
    emit changed();
    for (int i = 0; i < _members.size(); ++i) {
        if ((generation != _generation) || (_stage != Arming)) {
            return;
        }
        Member &member = _members[i];
        Vehicle *const vehicle = member.vehicle;
        const QString gate = checkAircraft(vehicle, false, true);
        // An arming command still pending from elsewhere would make the coming acknowledgement
        // ambiguous, since it could answer either request.
        if (!gate.isEmpty() || !vehicle || vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM)) {
            (void) stop(tr("Aircraft %1: state changed before arming. %2").arg(member.vehicleId).arg(gate));
            return;
        }
        // Set before sending: _commandResult ignores members without armSent, and _tickMembers
        // treats an armed aircraft without it as armed outside the batch.
        member.armSent = true;
        member.armMs = _nowMs();
        if (_audit) {
            _audit->recordCommandDispatched(vehicle, kArmStage, MAV_CMD_COMPONENT_ARM_DISARM, QString());
        }
        // Parameter 1 is 1 for arm; parameter 2 is 0, which requests normal arming, so the flight
        // controller's own arming checks still decide.
        vehicle->mavCommandQueue()->sendWorker(false, false, nullptr, vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM,
                                               MAV_FRAME_GLOBAL, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0f);
    }
    if ((generation == _generation) && (_stage == Arming)) {
        emit changed();
    }
}

// Starts the member at _index; _advanceStage calls again with the next one after its start is
// accepted. Acceptance is enough to go on, and the climb of all members is awaited together at the
// end.
void DroviPreflightController::_missionStartStep()
{
    if (_index >= _members.size()) {
        _setStage(AwaitingAirborne);
        _restartStageTimer();
        _succeeded = false;
        _message = tr("All mission start commands were accepted. Waiting for AUTO, airborne state, and takeoff altitude from each aircraft.");
        emit changed();
        return;
    }
    Member &member = _members[_index];
    Vehicle *const vehicle = member.vehicle;
    // Armed is now expected, but this aircraft must still be on the ground, even though members
    // before it may already be flying.
    const QString gate = checkAircraft(vehicle, true, true);
    const MissionManager *const missions = vehicle ? vehicle->missionManager() : nullptr;
    if (!gate.isEmpty() || !vehicle || !vehicle->armed() || !missions || missions->inProgress()
        || !DroviRoutePlan::missionsMatch(member.expectedValues, missions->missionItems())) {
        (void) stop(tr("Aircraft %1: state or mission changed before takeoff. Stopping further takeoffs. %2").arg(member.vehicleId).arg(gate));
        return;
    }
    if (vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_MISSION_START)) {
        (void) stop(tr("A mission start command is already awaiting confirmation."));
        return;
    }
    _setStage(MissionStart);
    _restartStageTimer();
    // Still true from arming. Left set, _advanceStage would take the arming answer for the start
    // answer and go on to the next aircraft at once.
    member.accepted = false;
    member.status = tr("Preparing to send the takeoff and mission start command");
    const int generation = _generation;
    emit changed();
    if ((generation != _generation) || (_stage != MissionStart) || !_members.at(_index).vehicle) {
        return;
    }
    Member &current = _members[_index];
    // From here on _tickMembers no longer requires the ground for this member and watches its mode
    // and altitude instead, so this has to precede the command and the tick after it.
    current.startSent = true;
    current.startMs = _nowMs();
    current.status = tr("Takeoff and mission start sent; awaiting confirmation");
    _sending = true;
    if (_audit) {
        _audit->recordCommandDispatched(vehicle, kStartStage, MAV_CMD_MISSION_START, vehicle->missionFlightMode());
    }
    vehicle->startMission();
    _sending = false;
    if (generation == _generation) {
        _tick();
    }
}

// Records an answer or stops the operation; it never sends the next command. Advancing is left to
// the tick, which first re-checks every member. Answers that do not fit the current stage are
// ignored.
void DroviPreflightController::_commandResult(Vehicle *vehicle, int command, int ackResult, int failureCode)
{
    // Both values must agree: an accepted result with a non-zero failure code counts as
    // unconfirmed.
    const bool acceptedResult = (ackResult == MAV_RESULT_ACCEPTED) && (failureCode == 0);
    const bool currentMember = (_index >= 0) && (_index < _members.size()) && (_members.at(_index).vehicle == vehicle);
    if ((command == MAV_CMD_DO_SET_MISSION_CURRENT) && (_stage == FirstItem) && currentMember) {
        // An unsupported command is tolerated because this answer is not the proof: the stage
        // advances only on firstItemConfirmed, and without it runs into its time limit.
        if ((ackResult != MAV_RESULT_ACCEPTED) && (ackResult != MAV_RESULT_UNSUPPORTED)) {
            (void) stop(tr("Aircraft %1: cannot confirm that the mission starts with its first takeoff item. Takeoff stopped.").arg(vehicle->id()));
        }
        return;
    }
    if ((command == MAV_CMD_COMPONENT_ARM_DISARM) && (_stage == Arming)) {
        for (Member &member : _members) {
            if ((member.vehicle != vehicle) || !member.armSent) {
                continue;
            }
            if (acceptedResult) {
                member.accepted = true;
            } else {
                (void) stop(tr("Aircraft %1: normal arming rejected or unconfirmed. Fleet mission start is blocked; armed aircraft require manual "
                               "handling.")
                                .arg(member.vehicleId));
            }
            return;
        }
        return;
    }
    if ((command == MAV_CMD_MISSION_START) && (_stage == MissionStart) && currentMember) {
        if (acceptedResult) {
            _members[_index].accepted = true;
        } else {
            (void) stop(tr("Aircraft %1: mission start rejected or unconfirmed. Stopping further commands; airborne aircraft require takeover.")
                            .arg(vehicle->id()));
        }
    }
}

// The order matters: unsent plan changes, member state and the stage limit are all tested before
// _advanceStage, so no further command goes out in a tick that found a deviation. A stage whose
// condition is met only after its limit is still stopped.
void DroviPreflightController::_tick()
{
    if (_sending) {
        return;
    }
    if (_ready) {
        const QString recheck = recheckFleet(false);
        if (((_nowMs() - _readyMs) > kReadyMs) || !recheck.isEmpty()) {
            (void) stop(recheck.isEmpty() ? tr("Checks are more than 30 seconds old. Check again.") : recheck);
        }
        return;
    }
    if (!busy()) {
        return;
    }
    if (planPageHasUnsentChanges()) {
        (void) stop(tr("Changes that were not uploaded were detected. Stopping further takeoffs."));
        return;
    }
    if (!_tickMembers()) {
        return;
    }
    const qint64 limit = stageLimitMs(_stage);
    // A stamp of -1 means no timer is running and a limit of 0 means the stage has none.
    if ((_stageMs >= 0) && (limit > 0) && ((_nowMs() - _stageMs) > limit)) {
        (void) stop(tr("The current stage timed out. Stopping further takeoffs. Check each aircraft whose commands were sent; do not assume "
                       "the entire fleet is airborne."));
        return;
    }
    _advanceStage();
}

bool DroviPreflightController::_tickMembers()
{
    for (int i = 0; i < _members.size(); ++i) {
        const Member &member = _members.at(i);
        // Armed is allowed for everyone here, since arming outside the batch is caught below with
        // its own message. The ground is required until the member's start has been sent.
        const QString gate = checkAircraft(member.vehicle, true, !member.startSent);
        if (!gate.isEmpty()) {
            return stop(_aircraftText(member.vehicleId, gate));
        }
        // This member's mission is being transferred right now, so its manager is busy and its
        // list is not yet comparable.
        if ((_stage == Readback) && (i == _index)) {
            continue;
        }
        const MissionManager *const missions = member.vehicle->missionManager();
        if (!missions || missions->inProgress() || !DroviRoutePlan::missionsMatch(member.expectedValues, missions->missionItems())) {
            return stop(tr("Aircraft %1 mission changed. Stopping further takeoffs.").arg(member.vehicleId));
        }
    }
    for (Member &member : _members) {
        Vehicle *const vehicle = member.vehicle;
        if (!vehicle) {
            continue;
        }
        const bool armed = vehicle->armed();
        if (!member.armSent && armed) {
            return stop(tr("Aircraft %1 was armed outside this batch. Stop and check again.").arg(member.vehicleId));
        }
        if (member.armedConfirmed && !member.startSent && !armed) {
            return stop(tr("Aircraft %1 has disarmed again. Stopping further takeoffs.").arg(member.vehicleId));
        }
        double disarmDelay = 0.0;
        // Stops two seconds before the aircraft would disarm itself, counted from sending the
        // arming command. With a DISARM_DELAY of 10 that is 8000 ms after armMs; with 2 or less
        // the limit is 0 and the next tick stops. A missing or zero parameter sets no window.
        if (member.armSent && !member.startSent && _paramDouble(vehicle, QStringLiteral("DISARM_DELAY"), &disarmDelay)
            && std::isfinite(disarmDelay) && (disarmDelay > 0.0)
            && ((_nowMs() - member.armMs) >= static_cast<qint64>(std::max(0.0, (disarmDelay - 2.0) * 1000.0)))) {
            return stop(tr("Aircraft %1: the flight controller's automatic disarming window is approaching. Stopping further takeoffs; "
                           "protections are not changed or extended.")
                            .arg(member.vehicleId));
        }
        if (member.armSent && armed && !member.startSent && !vehicle->guidedMode()) {
            return stop(tr("Aircraft %1 mode changed. Stopping further takeoffs.").arg(member.vehicleId));
        }
        if (!member.startSent) {
            continue;
        }
        const QString mode = vehicle->flightMode();
        const QString missionMode = vehicle->missionFlightMode();
        // After the start only two modes are legitimate: the mission mode, or Guided while the
        // change has not shown up yet. The next test limits that wait to 15 seconds from sending
        // the start.
        if ((mode != missionMode) && !vehicle->guidedMode()) {
            return stop(tr("Aircraft %1 left mission mode. Stopping further takeoffs.").arg(member.vehicleId));
        }
        if ((mode != missionMode) && ((_nowMs() - member.startMs) > kAutoConfirmMs)) {
            return stop(tr("Aircraft %1: mission start was accepted but AUTO is unconfirmed. Take over aircraft whose commands were sent "
                           "individually.")
                            .arg(member.vehicleId));
        }
        const double altitude = vehicle->altitudeRelative()->rawValue().toDouble();
        // For a takeoff altitude of 10 m, 9 m is enough. A NaN altitude never counts. The flag is
        // not cleared again here, so members may reach their altitude at different times.
        if (armed && vehicle->airborne() && std::isfinite(altitude) && (altitude >= member.takeoffAltitude - kAirborneMarginM)
            && (mode == missionMode)) {
            member.airborne = true;
        }
    }
    return true;
}

// Moves on only when the awaited state has been observed, otherwise returns and is asked again on
// the next tick. Read-back falls to the default because it progresses through its own steps.
void DroviPreflightController::_advanceStage()
{
    const bool indexed = (_index >= 0) && (_index < _members.size());
    switch (_stage) {
    case GuidedMode: {
        if (!indexed || !_members.at(_index).vehicle || !_members.at(_index).vehicle->guidedMode()) {
            return;
        }
        _setStage(FirstItem);
        _restartStageTimer();
        Member &member = _members[_index];
        // Cleared before the request, so that only a confirmation seen from now on lets the stage
        // pass.
        member.firstItemConfirmed = false;
        member.status = tr("Confirming the mission starts with takeoff at item 1");
        const int generation = _generation;
        emit changed();
        if ((generation == _generation) && (_stage == FirstItem) && _members.at(_index).vehicle) {
            _members.at(_index).vehicle->setCurrentMissionSequence(1);
        }
        return;
    }
    case FirstItem:
        if (!indexed || !_members.at(_index).vehicle || !_members.at(_index).firstItemConfirmed) {
            return;
        }
        _members[_index].status = tr("Mode and first item confirmed; waiting for fleet verification");
        ++_index;
        _guidedModeStep();
        return;
    case Arming: {
        bool all = true;
        for (Member &member : _members) {
            // Needs both the accepted command and the reported armed state. The confirmation is
            // kept, which lets _tickMembers recognise a later disarming.
            if (member.accepted && member.vehicle && member.vehicle->armed()) {
                member.armedConfirmed = true;
            }
            all = all && member.armedConfirmed;
        }
        if (!all) {
            return;
        }
        // The last look at the whole fleet before anything leaves the ground, this time with armed
        // aircraft allowed.
        const QString recheck = recheckFleet(true);
        if (!recheck.isEmpty()) {
            (void) stop(recheck);
            return;
        }
        if (checkMissionsAndSeparation()) {
            _index = 0;
            _missionStartStep();
        }
        return;
    }
    case MissionStart:
        if (!indexed || !_members.at(_index).vehicle || !_members.at(_index).accepted) {
            return;
        }
        _members[_index].status = tr("Start command accepted; waiting for AUTO and takeoff feedback");
        ++_index;
        _missionStartStep();
        return;
    case AwaitingAirborne: {
        bool all = true;
        for (Member &member : _members) {
            if (member.airborne) {
                member.status = tr("AUTO, airborne state, and takeoff altitude confirmed. See the aircraft card for current mission status");
            }
            all = all && member.airborne;
        }
        if (all) {
            // Idle ends the operation, so later ticks return early and no longer watch the flying
            // aircraft.
            _setStage(Idle);
            _succeeded = true;
            _message = tr("AUTO, airborne state, and mission takeoff altitude are confirmed for the entire fleet. Check subsequent mission "
                          "status individually; simultaneous takeoff or continuous formation keeping is not guaranteed.");
        }
        emit changed();
        return;
    }
    default:
        return;
    }
}
