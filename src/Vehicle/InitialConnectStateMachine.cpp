/*
 * Runs a vehicle's start-up requests one after another, as a straight chain of states that the
 * constructor builds. A request step connects its manager's completion signal to the state's
 * waitComplete() and then starts the manager. Skipping a step leads to the same next state as
 * completing it. The first step stores the capability bits that later decide whether geofence and
 * rally points are requested, so it must stay ahead of them. Parameter and plan steps share
 * _stepConnections, which each of them empties before adding its own.
 */
#include "InitialConnectStateMachine.h"

#include "AsyncFunctionState.h"
#include "FirmwarePlugin.h"
#include "FunctionState.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXApplication.h"
#include "MOXCorePlugin.h"
#include "MOXFinalState.h"
#include "MOXOptions.h"
#include "MavlinkSettings.h"
#include "ComponentInformationManager.h"
#include "ParameterManager.h"
#include "GeoFenceManager.h"
#include "MissionManager.h"
#include "PlanManager.h"
#include "RallyPointManager.h"
#include "RequestMessageCoordinator.h"
#include "RetryableRequestMessageState.h"
#include "SettingsManager.h"
#include "SkippableAsyncState.h"
#include "StandardModes.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QPointer>

#include <algorithm>

MOX_LOGGING_CATEGORY(InitialConnectStateMachineLog, "Vehicle.InitialConnectStateMachine")

namespace InitialConnectDetail {

constexpr int componentInformationTimeoutMs = 30000;

// Reads the setting on each call, so a change takes effect at the next step that asks. Before the
// settings are initialised the answer is false, which means that downloads go ahead.
bool noInitialDownloadWhenArmed()
{
    SettingsManager *manager = SettingsManager::instance();
    if (!manager || !manager->initialized()) {
        return false;
    }
    return manager->mavlinkSettings()->noInitialDownloadWhenArmed()->rawValue().toBool();
}

// A null link gives false, so callers that need a link test for null first. The configuration may
// be null too; a log replay is recognised without it.
bool highLatencyOrReplay(const SharedLinkInterfacePtr &link)
{
    if (!link) {
        return false;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    return link->isLogReplay() || (config && config->isHighLatency());
}

} // namespace InitialConnectDetail

// Without an explicit parent the vehicle owns the machine. States and transitions are built here,
// but nothing runs until the machine is started.
InitialConnectStateMachine::InitialConnectStateMachine(Vehicle *vehicle, QObject *parent)
    : MOXStateMachine(QStringLiteral("InitialConnectStateMachine"), vehicle, parent ? parent : vehicle)
    , _vehicle(vehicle)
{
    _createStates();
}

InitialConnectStateMachine::~InitialConnectStateMachine() = default;

void InitialConnectStateMachine::_createStates()
{
    auto *autopilotVersion = new RetryableRequestMessageState(
        QStringLiteral("RequestAutopilotVersion"), this, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
        [this](Vehicle *, const mavlink_message_t &message) { _handleAutopilotVersionSuccess(message); }, MAV_COMP_ID_AUTOPILOT1,
        autopilotVersionRetries, autopilotVersionTimeoutMs);
    autopilotVersion->setSkipPredicate([this]() { return _shouldSkipAutopilotVersionRequest(); });
    // A failed request isn't the end of the sequence: assumed capabilities take the place of the
    // answer, so later steps still have bits to test.
    autopilotVersion->setFailureHandler([this](VehicleTypes::RequestMessageResultHandlerFailureCode_t, MAV_RESULT) {
        _handleAutopilotVersionFailure();
    });

    auto *standardModes = new AsyncFunctionState(QStringLiteral("RequestStandardModes"), this,
                                                 [this](AsyncFunctionState *state) { _requestStandardModes(state); });
    // The request chain ends on its own (answer, refusal or the coordinator's own time-outs); the
    // state's time-out is only a safety net so that the sequence can never hang here.
    auto *compInfo = new AsyncFunctionState(QStringLiteral("RequestCompInfo"), this,
                                            [this](AsyncFunctionState *state) { _requestCompInfo(state); },
                                            InitialConnectDetail::componentInformationTimeoutMs);

    auto *parameters = new SkippableAsyncState(
        QStringLiteral("RequestParameters"), this,
        [this]() {
            // PX4 is exempt: even when armed it goes on to _requestParameters(), which then tries
            // only the cached parameters by hash check. Other firmware skips the step when armed
            // and the setting is on.
            if (InitialConnectDetail::noInitialDownloadWhenArmed() && _vehicle->armed() && !_vehicle->px4Firmware()) {
                _skipReason = QStringLiteral("(vehicle is armed)");
                return true;
            }
            return false;
        },
        [this](SkippableAsyncState *state) { _requestParameters(state); },
        [this]() {
            // _requestParameters() doesn't run on this path, so the parameter manager has to be
            // told here that the download was skipped.
            qCDebug(InitialConnectStateMachineLog) << "Skipping parameter download" << _skipReason;
            _vehicle->parameterManager()->setParameterDownloadSkipped(true);
        });

    auto *mission = new SkippableAsyncState(
        QStringLiteral("RequestMission"), this, [this]() { return _shouldSkipPlanDownload(false, 0); },
        [this](SkippableAsyncState *state) { _requestPlan(state, 0); },
        [this]() { qCDebug(InitialConnectStateMachineLog) << "Skipping mission load" << _skipReason; });
    auto *geoFence = new SkippableAsyncState(
        QStringLiteral("RequestGeoFence"), this,
        [this]() { return _shouldSkipPlanDownload(true, MAV_PROTOCOL_CAPABILITY_MISSION_FENCE); },
        [this](SkippableAsyncState *state) { _requestPlan(state, 1); },
        [this]() { qCDebug(InitialConnectStateMachineLog) << "Skipping geofence load" << _skipReason; });
    auto *rallyPoints = new SkippableAsyncState(
        QStringLiteral("RequestRallyPoints"), this,
        [this]() { return _shouldSkipPlanDownload(true, MAV_PROTOCOL_CAPABILITY_MISSION_RALLY); },
        [this](SkippableAsyncState *state) { _requestPlan(state, 2); },
        [this]() {
            qCDebug(InitialConnectStateMachineLog) << "Skipping rally points load" << _skipReason;
            // The plan request also counts as complete when its last part is skipped; otherwise
            // _requestPlan() sets this for index 2.
            _vehicle->setInitialPlanRequestComplete();
        });

    auto *signalComplete = new FunctionState(QStringLiteral("SignalComplete"), this, [this]() { _signalComplete(); });
    auto *finalState = new MOXFinalState(QStringLiteral("Final"), this);

    autopilotVersion->addTransition(autopilotVersion, &WaitStateBase::completed, standardModes);
    standardModes->addTransition(standardModes, &WaitStateBase::completed, compInfo);
    compInfo->addTransition(compInfo, &WaitStateBase::completed, parameters);
    compInfo->addTransition(compInfo, &WaitStateBase::timedOut, parameters);
    parameters->addTransition(parameters, &WaitStateBase::completed, mission);
    parameters->addTransition(parameters, &SkippableAsyncState::skipped, mission);
    mission->addTransition(mission, &WaitStateBase::completed, geoFence);
    mission->addTransition(mission, &SkippableAsyncState::skipped, geoFence);
    geoFence->addTransition(geoFence, &WaitStateBase::completed, rallyPoints);
    geoFence->addTransition(geoFence, &SkippableAsyncState::skipped, rallyPoints);
    rallyPoints->addTransition(rallyPoints, &WaitStateBase::completed, signalComplete);
    rallyPoints->addTransition(rallyPoints, &SkippableAsyncState::skipped, signalComplete);
    signalComplete->addTransition(signalComplete, &MOXAbstractState::advance, finalState);

    // Weights are relative and add up to 17, so component information and parameters hold 10 of 17
    // parts, about 59 percent of the progress.
    setProgressWeights({{autopilotVersion, 1}, {standardModes, 1}, {compInfo, 5}, {parameters, 5},
                        {mission, 2}, {geoFence, 1}, {rallyPoints, 1}, {signalComplete, 1}});
    setInitialState(autopilotVersion);
}

bool InitialConnectStateMachine::_shouldSkipAutopilotVersionRequest() const
{
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        qCDebug(InitialConnectStateMachineLog) << "Skipping AUTOPILOT_VERSION: no primary link";
        return true;
    }
    if (InitialConnectDetail::highLatencyOrReplay(link)) {
        qCDebug(InitialConnectStateMachineLog) << "Skipping AUTOPILOT_VERSION: high latency or log replay";
        return true;
    }
    return false;
}

// The first matching test wins and sets the reason that the skip handler logs: with the setting
// on, an armed vehicle without a link reports being armed. PX4 isn't exempt here, unlike in the
// parameter step. Returning false doesn't clear _skipReason, which then still holds the reason of
// an earlier skip.
bool InitialConnectStateMachine::_shouldSkipPlanDownload(bool needsCapability, uint64_t capability)
{
    if (InitialConnectDetail::noInitialDownloadWhenArmed() && _vehicle->armed()) {
        _skipReason = QStringLiteral("(vehicle is armed)");
        return true;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        _skipReason = QStringLiteral("(no primary link)");
        return true;
    }
    if (InitialConnectDetail::highLatencyOrReplay(link)) {
        _skipReason = QStringLiteral("(high latency or log replay link)");
        return true;
    }
    // needsCapability is false for the mission, so its capability of 0 is never tested; a mask of
    // 0 matches no bits and would always skip.
    if (needsCapability && !(_vehicle->capabilityBits() & capability)) {
        _skipReason = QStringLiteral("(not supported by vehicle)");
        return true;
    }
    return false;
}

void InitialConnectStateMachine::_handleAutopilotVersionSuccess(const mavlink_message_t &message)
{
    qCDebug(InitialConnectStateMachineLog) << "AUTOPILOT_VERSION received";
    mavlink_autopilot_version_t version;
    mavlink_msg_autopilot_version_decode(&message, &version);

    _vehicle->setVehicleUID(QByteArray(reinterpret_cast<const char *>(&version.uid), sizeof(version.uid)), version.vendor_id,
                            version.product_id);

    // One byte per part, highest first: 0x040501FF gives 4, 5, 1 and 255. Zero is taken as no
    // version, and the earlier value stays.
    if (version.flight_sw_version != 0) {
        _vehicle->setFirmwareVersion(static_cast<int>((version.flight_sw_version >> 24) & 0xFF),
                                     static_cast<int>((version.flight_sw_version >> 16) & 0xFF),
                                     static_cast<int>((version.flight_sw_version >> 8) & 0xFF),
                                     static_cast<int>(version.flight_sw_version & 0xFF));
    }

    QString gitHash;
    const QByteArray custom(reinterpret_cast<const char *>(version.flight_custom_version), 8);
    // PX4 uses the same eight bytes twice: bytes 2, 1 and 0 form the custom version, and all eight
    // form the hash.
    if (_vehicle->px4Firmware()) {
        _vehicle->setFirmwareCustomVersion(version.flight_custom_version[2], version.flight_custom_version[1],
                                           version.flight_custom_version[0]);
        // PX4 sends the hash as a little-endian number.
        QByteArray bigEndian(custom);
        std::reverse(bigEndian.begin(), bigEndian.end());
        gitHash = QString::fromLatin1(bigEndian.toHex());
    } else {
        // ArduPilot puts the first eight characters of its git hash here as text. Bytes that
        // are not printable text are shown as hexadecimal, never as stray characters.
        const QByteArray text = custom.left(custom.indexOf('\0') < 0 ? custom.size() : custom.indexOf('\0'));
        // Text ends at the first zero byte, or at eight bytes without one. A space counts as
        // unprintable, and bytes above 0x7f fail whether char is signed or not. Empty text passes
        // and gives an empty hash; otherwise one bad byte turns all eight into 16 hex digits.
        const bool printable = std::all_of(text.cbegin(), text.cend(), [](char c) { return (c > 0x20) && (c < 0x7f); });
        gitHash = QString::fromLatin1(printable ? text : custom.toHex());
    }

    // The flag is set before the conditions are looked at, so a check that was not wanted or not
    // possible isn't tried again if this machine handles a second answer.
    if (!_latestStableChecked) {
        _latestStableChecked = true;
        // Only the program itself asks the firmware project's server (tests and tools that make
        // vehicles without the application object never reach outside).
        MOXCorePlugin *corePlugin = MOXCorePlugin::instance();
        const bool checkWanted = moxApp() && corePlugin && corePlugin->options() && corePlugin->options()->checkFirmwareVersion();
        if (FirmwarePlugin *plugin = _vehicle->firmwarePlugin(); plugin && checkWanted) {
            plugin->checkIfIsLatestStable(_vehicle);
        }
    }
    _vehicle->setGitHash(gitHash);
    _vehicle->_setCapabilities(version.capabilities);
}

void InitialConnectStateMachine::_handleAutopilotVersionFailure()
{
    qCDebug(InitialConnectStateMachineLog) << "AUTOPILOT_VERSION request failed, setting assumed capabilities";
    // Fence and rally steps test these bits as if the vehicle had sent them, so the choice of set
    // affects whether they are requested.
    const bool known = _vehicle->apmFirmware() || _vehicle->px4Firmware();
    _vehicle->_setCapabilities(known ? assumedCapabilitiesArduPilotPX4 : assumedCapabilitiesOther);
}

void InitialConnectStateMachine::_requestStandardModes(AsyncFunctionState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestStandardModes";
    StandardModes *modes = _vehicle->standardModes();
    // Connected before the request is made, so that completion signalled during the call isn't
    // missed.
    state->setCompletionConnection(connect(modes, &StandardModes::requestCompleted, state, &WaitStateBase::waitComplete));
    // A request already under way is only marked for a restart, without a second startRequest();
    // requestCompleted ends the step in either case.
    if (modes->requestActive()) {
        modes->setRestartPending();
    } else {
        modes->resetRestartCount();
        modes->startRequest();
    }
}

void InitialConnectStateMachine::_requestCompInfo(AsyncFunctionState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestCompInfo";
    ComponentInformationManager *compInfo = _vehicle->compInfoManager();
    QMetaObject::Connection progress = connect(compInfo, &MOXStateMachine::progressUpdate, this,
                                               [this](float value) { _onSubProgressUpdate(value); });
    state->setCompletionConnection(connect(compInfo, &ComponentInformationManager::requestAllComplete, state, [state, progress]() {
        (void) disconnect(progress);
        state->waitComplete();
    }));
    compInfo->requestAllComponentInformation();
}

void InitialConnectStateMachine::_requestParameters(SkippableAsyncState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestParameters";
    ParameterManager *parameters = _vehicle->parameterManager();
    // Worked out anew because armed PX4 vehicles pass the state's skip test; for them
    // tryHashCheckCacheLoad() below replaces the full download.
    const bool armedSkip = InitialConnectDetail::noInitialDownloadWhenArmed() && _vehicle->armed();

    for (const QMetaObject::Connection &connection : std::as_const(_stepConnections)) {
        (void) disconnect(connection);
    }
    _stepConnections.clear();
    // Shared end of the step. It drops the whole list before completing, so the first of several
    // signals wins and a later one can't complete the state again. It reads the member list when
    // called, so connections appended after this point are dropped too.
    const auto finish = [this, state]() {
        for (const QMetaObject::Connection &connection : std::as_const(_stepConnections)) {
            (void) disconnect(connection);
        }
        _stepConnections.clear();
        state->waitComplete();
    };
    if (armedSkip) {
        _stepConnections.append(connect(parameters, &ParameterManager::cacheCheckOnlyFailed, state, [parameters, finish]() {
            qCDebug(InitialConnectStateMachineLog) << "Parameter cache check failed while armed, advancing without parameters";
            parameters->setParameterDownloadSkipped(true);
            finish();
        }));
    }
    _stepConnections.append(connect(parameters, &ParameterManager::loadProgressChanged, this,
                                    [this](float value) { _onSubProgressUpdate(value); }));
    _stepConnections.append(connect(parameters, &ParameterManager::initialParametersRequestFailed, state, [finish]() {
        qCDebug(InitialConnectStateMachineLog) << "Initial parameter request failed, advancing without parameters";
        finish();
    }));
    _stepConnections.append(connect(parameters, &ParameterManager::parametersReadyChanged, state, [this, finish](bool ready) {
        qCDebug(InitialConnectStateMachineLog) << "_onParametersReady" << ready;
        if (ready) {
            finish();
        }
    }));

    // Parameters that are already loaded need no request, and waiting for a change signal could
    // then be in vain, so the step finishes here.
    if (parameters->parametersReady()) {
        finish();
        return;
    }
    if (armedSkip) {
        parameters->tryHashCheckCacheLoad();
    } else {
        parameters->refreshAllParameters(MAV_COMP_ID_ALL);
    }
}

void InitialConnectStateMachine::_requestPlan(SkippableAsyncState *state, int planIndex)
{
    // planIndex must be 0 for the mission, 1 for the geofence or 2 for the rally points, since it
    // also indexes names, which has three entries.
    PlanManager *manager = (planIndex == 0) ? static_cast<PlanManager *>(_vehicle->missionManager())
                         : (planIndex == 1) ? static_cast<PlanManager *>(_vehicle->geoFenceManager())
                                            : static_cast<PlanManager *>(_vehicle->rallyPointManager());
    static const char *const names[] = {"_stateRequestMission", "_stateRequestGeoFence", "_stateRequestRallyPoints"};
    qCDebug(InitialConnectStateMachineLog) << names[planIndex];

    // Progress of the plan transfer; dropped when this step ends or the next one starts (a
    // lambda cannot be a unique connection, so the step keeps it with its other connections).
    for (const QMetaObject::Connection &connection : std::as_const(_stepConnections)) {
        (void) disconnect(connection);
    }
    _stepConnections.clear();
    const QMetaObject::Connection progress = connect(manager, &PlanManager::progressPctChanged, this,
                                                     [this](double value) { _onSubProgressUpdate(value); });
    _stepConnections.append(progress);
    state->setCompletionConnection(connect(manager, &PlanManager::loadComplete, state, [this, state, planIndex, progress]() {
        (void) disconnect(progress);
        // Rally points are the last plan part, so only their completion closes the plan request,
        // before the state moves on.
        if (planIndex == 2) {
            _vehicle->setInitialPlanRequestComplete();
        }
        state->waitComplete();
    }));
    // Called last, with the signals connected, so a load that completes within the call still ends
    // the step.
    manager->loadFromVehicle();
}

// Connects to finished rather than emitting at once, so initialConnectComplete comes after the
// machine has reached its final state. The single-shot connection goes away after one signal, so a
// second run doesn't deliver it twice.
void InitialConnectStateMachine::_signalComplete()
{
    qCDebug(InitialConnectStateMachineLog) << "Signalling initialConnectComplete";
    (void) connect(this, &QStateMachine::finished, _vehicle, &Vehicle::initialConnectComplete, Qt::SingleShotConnection);
}

// Keeps a step's share between 0 and 1: a reported 1.2 counts as 1.0, so a step can't claim more
// than its weight.
void InitialConnectStateMachine::_onSubProgressUpdate(double progressValue)
{
    setSubProgress(static_cast<float>(qBound(0.0, progressValue, 1.0)));
}
