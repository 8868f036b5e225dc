/*
 * Builds the central object for one vehicle and ties its managers, timers and signals together. A
 * live vehicle and the offline-editing vehicle have a constructor each, and both go through
 * _commonInit, which picks the firmware plugin first because later steps rely on it. Commands are
 * handed to _mavCommandQueue, direct messages leave through sendMessageOnLinkThreadSafe, and
 * firmware-specific answers come from _firmwarePlugin. Much of the remaining code stores state and
 * signals its changes, on which derived values such as airborne and inFwdFlight depend.
 */
#include "Vehicle.h"
#include "GimbalControllerFactory.h"
#include "DisplayUpdates.h"
#include "EventHandler.h"
#include "HealthAndArmingCheckReport.h"
#include "MAVLinkEventManager.h"
#include "MOXMapCircle.h"

#include "AppSettings.h"
#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "MAVLinkProtocol.h"
#include "MOXAppMessage.h"
#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "RequestMessageCoordinator.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"
#include "VehicleMessageRouter.h"
#include "VehicleSupports.h"
#include "Autotune.h"
#include "VehicleSigningController.h"
#include "MAVLinkLogManager.h"
#include "RemoteIDManager.h"
#include "TerrainProtocolHandler.h"
#include "TerrainQueryCoordinator.h"
#include "TrajectoryPoints.h"
#include "VehicleCameraTriggerPoints.h"
#include "VehicleCsvLogger.h"
#include "VehicleDerivedTelemetry.h"
#include "VehicleReadiness.h"
#include "VehicleSetupStatus.h"
#include "VehicleObjectAvoidance.h"
#include "VehicleStatusTexts.h"
#include "VehicleTelemetryGroups.h"
#include "VideoSettings.h"
#include "InitialConnectStateMachine.h"
#include "LinkConfiguration.h"
#include "MessageIntervalManager.h"
#include "ComponentInformationManager.h"
#include "FTPManager.h"
#include "ParameterManager.h"
#include "GeoFenceManager.h"
#include "MissionManager.h"
#include "PlanManager.h"
#include "RallyPointManager.h"
#include "StandardModes.h"
#include "../Camera/CameraMetaData.h"
#include "ImageProtocolManager.h"
#include "MAVLinkStreamConfig.h"
#include "MOXImageProvider.h"
#include "MOXQGeoCoordinate.h"
#include "SysStatusSensorInfo.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QThread>

MOX_LOGGING_CATEGORY(VehicleLog, "Vehicle.Vehicle")

namespace VehicleDetail {

// The offline-editing vehicle starts with values no setting offers, so that the first
// settings read replaces both.
constexpr int offlineFirmwareTypeMarker = 22;
constexpr int offlineVehicleTypeMarker = 50;

// Gives null until the settings manager exists and is initialized, so callers test the result and
// otherwise keep the values they have.
AppSettings *appSettings()
{
    SettingsManager *manager = SettingsManager::instance();
    return (manager && manager->initialized()) ? manager->appSettings() : nullptr;
}

} // namespace VehicleDetail

Vehicle::Vehicle(LinkInterface *link, uint vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType,
                 QObject *parent)
    : VehicleFactGroup(parent)
    , _id(vehicleId)
    , _defaultComponentId(defaultComponentId)
    , _offlineEditingVehicle(false)
    , _firmwareType(firmwareType)
    , _vehicleType(vehicleType)
{
    _servoOutputs = QList<int>(16, -1);
    _readDefaultSpeeds();
    // Must come before _commonInit, which connects mission signals to _cameraTriggerPoints and
    // routes command results to _mavlinkStreamConfig.
    _createOwnedMembers();

    // Received messages and loss statistics of this vehicle's system id reach
    // _mavlinkMessageReceived and _mavlinkMessageStatus through the router.
    VehicleMessageRouter::addVehicle(this);
    // The flight-time counter of the autopilot is a parameter: read once parameters are there.
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        (void) connect(manager, &MultiVehicleManager::parameterReadyVehicleAvailableChanged, this, [this](bool ready) {
            // _commonInit connects hobbsMeterChanged to a handler that reads the value again and
            // writes it to the hobbs fact, so the signal alone refreshes it.
            if (ready) {
                emit hobbsMeterChanged();
            }
        });
    }

    // From here on _firmwarePlugin is set; the calls below use it without a test.
    _commonInit(link);

    _applySubVideoRule();

    _autopilotPlugin = _firmwarePlugin->autopilotPlugin(this);
    _readiness = _firmwarePlugin->createReadiness(this);
    // A plugin may have no autopilot plugin. Readiness then hears of no setup changes and is only
    // evaluated by the direct calls here.
    if (_autopilotPlugin) {
        (void) connect(_autopilotPlugin, &VehicleSetupStatus::setupCompleteChanged, _readiness, &VehicleReadiness::update);
    }
    _readiness->update();
    _csvLogger = new VehicleCsvLogger(this);


    _firmwarePlugin->prepareVehicle(this);
    // std::as_const keeps the range loop from detaching the shared Qt container, which would copy
    // it.
    for (Fact *fact : std::as_const(_nameToFactMap)) {
        _firmwarePlugin->tailorFactMetaData(static_cast<uint8_t>(_vehicleType), fact->metaData());
    }

    // Named, so that a look at what wakes the program tells them apart.
    _sendMultipleTimer.setObjectName(QStringLiteral("vehicleSendMultipleTimer"));
    _sendMultipleTimer.setInterval(sendMessageMultipleIntervalMs);
    (void) connect(&_sendMultipleTimer, &QTimer::timeout, this, &Vehicle::_sendMessageMultipleNext);
    // Started by sendMessageMultiple: the timer ticks only while messages are left to repeat.
    _orbitTelemetryTimer.setInterval(3000);
    (void) connect(&_orbitTelemetryTimer, &QTimer::timeout, this, &Vehicle::_orbitTelemetryTimeout);

    // With the flag off the vehicle is complete, but its connect sequence is not started here.
    if (initialConnectEnabled()) {
        _initialConnectStateMachine->start();
        // Syncing from the first moment the connect sequence runs.
        _readiness->update();
    }
}

namespace VehicleDetail {
// One flag for the whole process. As a function-local static it is initialized on first use,
// whatever the order in which other statics are set up, and the atomic lets threads read and write
// it without a lock.
std::atomic<bool> &initialConnectEnabledFlag()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}
} // namespace VehicleDetail

// The live constructor reads the flag once, so a change affects vehicles created afterwards and
// not those that already exist.
void Vehicle::setInitialConnectEnabled(bool enabled)
{
    VehicleDetail::initialConnectEnabledFlag().store(enabled);
}

bool Vehicle::initialConnectEnabled()
{
    return VehicleDetail::initialConnectEnabledFlag().load();
}

// The vehicle used for planning without a connection: it has no link, is not added to the message
// router and runs no connect sequence. Its capabilities count as known from the start, because no
// autopilot will report them.
Vehicle::Vehicle(QObject *parent)
    : VehicleFactGroup(parent)
    , _id(0)
    , _defaultComponentId(MAV_COMP_ID_ALL)
    , _offlineEditingVehicle(true)
    , _firmwareType(VehicleDetail::offlineFirmwareTypeMarker)
    , _vehicleType(VehicleDetail::offlineVehicleTypeMarker)
    , _capabilityBitsKnown(true)
    , _capabilityBits(MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY)
{
    _servoOutputs = QList<int>(16, -1);
    _readDefaultSpeeds();
    _createOwnedMembers();

    if (_firmwareType == VehicleDetail::offlineFirmwareTypeMarker) {
        // Reads both types from the settings before _commonInit picks a plugin by them. Without
        // settings the two markers stay in place.
        trackFirmwareVehicleTypeChanges();
    }

    _commonInit(nullptr);

    if (AppSettings *settings = VehicleDetail::appSettings()) {
        (void) connect(settings->offlineEditingCruiseSpeed(), &Fact::rawValueChanged, this, &Vehicle::_offlineCruiseSpeedSettingChanged);
        (void) connect(settings->offlineEditingHoverSpeed(), &Fact::rawValueChanged, this, &Vehicle::_offlineHoverSpeedSettingChanged);
    }

    // Applies the firmware type a second time, now that _commonInit has connected the listeners of
    // firmwareTypeChanged; the signal sent during tracking came too early for them.
    _offlineFirmwareTypeSettingChanged(_firmwareType);
    _firmwarePlugin->prepareVehicle(this);
}

Vehicle::~Vehicle()
{
    qCDebug(VehicleLog) << "~Vehicle" << this;
    // Leaving the router comes first, so that no further message is routed to a vehicle that is
    // being taken apart.
    VehicleMessageRouter::removeVehicle(this);
    // The display updates are only asked to forget this vehicle if something is still pending
    // there; otherwise they hold nothing to remove.
    if (_displayedCoordinatePending || _countersPending || _derivedForFrame) {
        if (DisplayUpdates *updates = DisplayUpdates::existing()) {
            updates->forget(this);
        }
    }
    // The queue and the coordinator are child objects, which QObject deletes only after this
    // destructor and the vehicle's own members are gone. Stopping them here ends their work while
    // the vehicle is still whole.
    if (_mavCommandQueue) {
        _mavCommandQueue->stop();
    }
    if (_requestMessageCoordinator) {
        _requestMessageCoordinator->stop();
    }
    _flightTimeUpdater.stop();
    _sendMultipleTimer.stop();
    if (_initialConnectStateMachine && _initialConnectStateMachine->isRunning()) {
        _initialConnectStateMachine->stop();
    }
}

void Vehicle::_createOwnedMembers()
{
    _sysStatusSensorInfo = new SysStatusSensorInfo(this);
    _cameraTriggerPoints = new VehicleCameraTriggerPoints(this);
    // The stream config sends its rate requests through this callback, and so through the command
    // queue. Results come back by way of _streamConfigCommandResult, which closes the loop.
    _mavlinkStreamConfig = new MAVLinkStreamConfig([this](int messageId, int intervalUs) { _sendSetMessageInterval(messageId, intervalUs); }, this);
}

void Vehicle::_streamConfigCommandResult(int command, int failureCode)
{
    // A rate request the queue gave up on (no answer, or refused as a duplicate) ends like an
    // acknowledged one; acknowledgements reach the stream config from the intake.
    if ((command == MAV_CMD_SET_MESSAGE_INTERVAL) && (failureCode != CommandResultOnly)) {
        _mavlinkStreamConfig->onSetMessageIntervalAck();
    }
}

void Vehicle::_readDefaultSpeeds()
{
    if (AppSettings *settings = VehicleDetail::appSettings()) {
        // Both speeds are read together; without settings they keep their initial values.
        _defaultCruiseSpeed = settings->offlineEditingCruiseSpeed()->rawValue().toDouble();
        _defaultHoverSpeed = settings->offlineEditingHoverSpeed()->rawValue().toDouble();
    }
}

// Shared by both constructors. The order follows what each object needs: the command queue is
// passed to the request coordinator and both to the interval manager, and the mission manager must
// exist before the track and the trigger points are connected to it. The steps for a real vehicle
// only are marked by tests of _offlineEditingVehicle or of the link.
void Vehicle::_commonInit(LinkInterface *link)
{
    FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance();
    // The plugin depends on the pair of firmware and vehicle type, so both must be set before this
    // call.
    _firmwarePlugin = pluginManager->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(_firmwareType),
                                                                static_cast<MAV_TYPE>(_vehicleType));
    (void) connect(_firmwarePlugin, &FirmwarePlugin::toolIndicatorsChanged, this, &Vehicle::toolIndicatorsChanged);

    (void) connect(this, &Vehicle::hobbsMeterChanged, this, [this]() { hobbs()->setRawValue(hobbsMeter()); });
    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::inFwdFlightChanged);
    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::_updateAirborne);
    (void) connect(this, &Vehicle::vtolInFwdFlightChanged, this, &Vehicle::inFwdFlightChanged);

    _objectAvoidance = new VehicleObjectAvoidance(this, this);
    _mavCommandQueue = new MavCommandQueue(this);
    (void) connect(_mavCommandQueue, &MavCommandQueue::commandResult, this, &Vehicle::mavCommandResult);
    (void) connect(_mavCommandQueue, &MavCommandQueue::commandResult, this,
                   [this](uint, int, int command, int, int failureCode) { _streamConfigCommandResult(command, failureCode); });

    _requestMessageCoordinator = new RequestMessageCoordinator(this, _mavCommandQueue);
    _messageIntervalManager = new MessageIntervalManager(this, _mavCommandQueue, _requestMessageCoordinator);
    (void) connect(_messageIntervalManager, &MessageIntervalManager::mavlinkMsgIntervalsChanged, this, &Vehicle::mavlinkMsgIntervalsChanged);

    _missionManager = new MissionManager(this);
    _geoFenceManager = new GeoFenceManager(this);
    _rallyPointManager = new RallyPointManager(this);
    // The plan managers and object avoidance are handed their messages by the intake, ahead of
    // everyone connected to mavlinkMessageReceived.
    const auto planError = [](const QString &format) {
        // The inner lambda holds its own copy of the format, since the translated string passed in
        // is a temporary that is gone when an error arrives. The user sees the text with the error
        // filled in; the code goes to the log only.
        return [format](int errorCode, const QString &errorMsg) {
            qCWarning(VehicleLog) << format << "errorCode:" << errorCode << "errorMsg:" << errorMsg;
            MOX::showAppMessage(format.arg(errorMsg));
        };
    };
    (void) connect(_missionManager, &PlanManager::error, this, planError(tr("Mission transfer failed. Error: %1")));
    (void) connect(_geoFenceManager, &PlanManager::error, this, planError(tr("GeoFence transfer failed. Error: %1")));
    (void) connect(_rallyPointManager, &PlanManager::error, this, planError(tr("Rally Point transfer failed. Error: %1")));
    // A new mission starts without the previous flight's camera triggers and track.
    (void) connect(_missionManager, &PlanManager::newMissionItemsAvailable, _cameraTriggerPoints, &VehicleCameraTriggerPoints::clear);
    (void) connect(_missionManager, &PlanManager::sendComplete, _cameraTriggerPoints, &VehicleCameraTriggerPoints::clear);

    _standardModes = new StandardModes(this);
    (void) connect(_standardModes, &StandardModes::modesUpdated, this, [this]() {
        // A new mode list can give the current mode another name, so the current mode is announced
        // again although the vehicle has not switched.
        emit flightModesChanged();
        emit flightModeChanged(flightMode());
    });
    _initialConnectStateMachine = new InitialConnectStateMachine(this, this);
    (void) connect(_initialConnectStateMachine, &MOXStateMachine::progressUpdate, this, &Vehicle::_gotProgressUpdate);

    _vehicleLinkManager = new VehicleLinkManager(this);
    if (link) {
        // The link is added before primaryLinkChanged is connected below, so this first link
        // raises no usingHighLatencyLinkChanged.
        _vehicleLinkManager->_addLink(link);
    }
    (void) connect(_vehicleLinkManager, &VehicleLinkManager::primaryLinkChanged, this, &Vehicle::usingHighLatencyLinkChanged);

    _ftpManager = new FTPManager(this);
    _componentInformationManager = new ComponentInformationManager(this, this);
    _parameterManager = new ParameterManager(this);
    (void) connect(_parameterManager, &ParameterManager::parametersReadyChanged, this, &Vehicle::_parametersReady);
    (void) connect(_parameterManager, &ParameterManager::parametersReadyChanged, this, &Vehicle::_forgetArmingRequireParam);
    (void) connect(_parameterManager, &ParameterManager::factAdded, this, &Vehicle::_forgetArmingRequireParam);
    (void) connect(this, &Vehicle::firmwareVersionChanged, this, &Vehicle::_forgetArmingRequireParam);
    (void) connect(this, &Vehicle::firmwareTypeChanged, this, &Vehicle::_forgetArmingRequireParam);
    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::_forgetArmingRequireParam);
    (void) connect(_parameterManager, &ParameterManager::loadProgressChanged, this, &Vehicle::_gotProgressUpdate);
    (void) connect(this, &Vehicle::flightModeChanged, this, [this]() { emit guidedModeChanged(guidedMode()); });

    if (MOXCorePlugin *corePlugin = MOXCorePlugin::instance()) {
        (void) connect(corePlugin, &MOXCorePlugin::showAdvancedUIChanged, this, &Vehicle::flightModesChanged);
    }

    _trajectoryPoints = new TrajectoryPoints(this, this);
    (void) connect(_missionManager, &PlanManager::newMissionItemsAvailable, _trajectoryPoints, &TrajectoryPoints::clear);
    (void) connect(_missionManager, &PlanManager::sendComplete, _trajectoryPoints, &TrajectoryPoints::clear);
    _remoteIDManager = new RemoteIDManager(this);
    _mavlinkLogManager = new MAVLinkLogManager(this);
    _autotune = new Autotune(this);
    _signingController = new VehicleSigningController(this);
    _derivedTelemetry = new VehicleDerivedTelemetry(this);

    // Images sent with the image transmission protocol (the optical-flow camera's).
    _imageProtocolManager = new ImageProtocolManager(this);

    _gimbalController = GimbalControllerFactory::create(this);
    _cameraManager = _firmwarePlugin->makeCameraManager(this);
    emit cameraManagerChanged();
    (void) connect(_imageProtocolManager, &ImageProtocolManager::flowImageIndexChanged, this, &Vehicle::flowImageIndexChanged);
    (void) connect(_imageProtocolManager, &ImageProtocolManager::imageReady, this, &Vehicle::_storeFlowImage);

    // Must exist before _createEventManager, which connects events to it and installs its check
    // for arming reports.
    _statusTexts = new VehicleStatusTexts(this);
    (void) connect(_statusTexts, &VehicleStatusTexts::prearmErrorChanged, this, &Vehicle::prearmErrorChanged);
    (void) connect(_statusTexts, &VehicleStatusTexts::textMessageReceived, this, &Vehicle::textMessageReceived);
    (void) connect(this, &Vehicle::flightModeChanged, _statusTexts, &VehicleStatusTexts::announceFlightMode);
    (void) connect(this, &Vehicle::armedChanged, _statusTexts, &VehicleStatusTexts::announceArmed);
    _connectMessageList();
    // The offline vehicle gets no event manager; healthAndArmingCheckReport() then returns null
    // and setEventsMetadata() does nothing.
    if (!_offlineEditingVehicle) {
        _createEventManager();
    }
    _telemetryGroups = std::make_unique<VehicleTelemetryGroups>(this);
    for (const auto &[name, group] : _telemetryGroups->namedGroups()) {
        _addFactGroup(group, name);
    }

    // A plugin without groups of its own returns null. The keys of the map become the names under
    // which the groups are found.
    if (const QMap<QString, FactGroup *> *groups = _firmwarePlugin->firmwareFactGroups()) {
        for (auto it = groups->constBegin(); it != groups->constEnd(); ++it) {
            _addFactGroup(it.value(), it.key());
        }
    }

    // Ticks while armed: the flight time shown counts seconds.
    _flightTimeUpdater.setObjectName(QStringLiteral("vehicleFlightTimeTimer"));
    _flightTimeUpdater.setInterval(1000);
    _flightTimeUpdater.setSingleShot(false);
    (void) connect(&_flightTimeUpdater, &QTimer::timeout, this, &Vehicle::_updateFlightTime);

    _applySubVideoRule();

    // Terrain: the vehicle's own lookups always; answering the autopilot's terrain requests
    // only for a real vehicle.
    _terrainQueryCoordinator = new TerrainQueryCoordinator(this, this);
    // Position updates reach it through _announceCoordinate.
    if (!_offlineEditingVehicle) {
        _terrainProtocolHandler = new TerrainProtocolHandler(this, terrainFactGroup(), this);
    }

    _vehicleSupports = new VehicleSupports(this);
    (void) connect(this, &Vehicle::firmwareTypeChanged, _vehicleSupports, &VehicleSupports::terrainFrameChanged);
    (void) connect(this, &Vehicle::firmwareTypeChanged, _vehicleSupports, &VehicleSupports::vtolMulticopterTakeoffChanged);
    (void) connect(this, &Vehicle::vehicleTypeChanged, _vehicleSupports, &VehicleSupports::vtolMulticopterTakeoffChanged);

    // The telemetry and position of a vehicle other than the active one reach QML a few times a
    // second instead of every frame.
    if (MultiVehicleManager *manager = MultiVehicleManager::instance(); manager && !_offlineEditingVehicle) {
        // With no active vehicle at all, this one stays at the full rate; only a different active
        // vehicle slows it down.
        const auto followActive = [this](Vehicle *active) { setSlowDisplay(active && (active != this)); };
        // The signal reports later changes only, so the present state is applied by hand once.
        followActive(manager->activeVehicle());
        (void) connect(manager, &MultiVehicleManager::activeVehicleChanged, this, followActive);
    }
}

// A submarine whose video is switched off gets the UDP H.264 source and low latency. A source that
// is already chosen is kept. The change is written to the application's video settings, so it is
// not limited to this vehicle.
void Vehicle::_applySubVideoRule()
{
    if (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicleType)) != MOXMAVLink::VehicleClassSub) {
        return;
    }
    SettingsManager *manager = SettingsManager::instance();
    if (!manager || !manager->initialized()) {
        return;
    }
    VideoSettings *videoSettings = manager->videoSettings();
    if (videoSettings->videoSource()->rawValue().toString() == VideoSettings::disabledVideoSource()) {
        videoSettings->videoSource()->setRawValue(VideoSettings::udp264VideoSource());
        videoSettings->lowLatencyMode()->setRawValue(true);
    }
}

void Vehicle::setFirmwarePluginInstanceData(FirmwarePluginInstanceData *instanceData)
{
    (void) disconnect(_firmwarePluginInstanceDataDestroyed);
    // The previous object's destroyed signal is cut off first, so its end can no longer affect the
    // pointer that is set below.
    _firmwarePluginInstanceDataDestroyed = {};
    if (instanceData) {
        // The vehicle becomes the owner. If the data is deleted earlier by someone else, the
        // destroyed handler sets the pointer to null instead of leaving it dangling. Passing null
        // simply drops the pointer.
        instanceData->setParent(this);
        _firmwarePluginInstanceDataDestroyed = connect(instanceData, &QObject::destroyed, this, [this, instanceData]() {
            if (_firmwarePluginInstanceData == instanceData) {
                _firmwarePluginInstanceData = nullptr;
            }
        });
    }
    _firmwarePluginInstanceData = instanceData;
}

QString Vehicle::flightMode() const
{
    // The name is worked out from the two raw mode values on each call, so nothing here can go
    // stale when the mode list changes.
    return _firmwarePlugin ? _firmwarePlugin->flightMode(this, _base_mode, _custom_mode) : QString();
}

QString Vehicle::_vehicleIdSpeech() const
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // The prefix is only needed to tell vehicles apart, so a single vehicle is announced without
    // it. The trailing space lets callers put the text straight in front of a sentence.
    if (manager && (manager->vehicles()->count() > 1)) {
        return tr("Vehicle %1 ").arg(_id);
    }
    return QString();
}

// The message is taken by value because the plugin may rewrite it for this link; the caller's copy
// stays as it was and can be sent on another link. False means there was no connected link, while
// true only says the message was handed to it.
bool Vehicle::sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message)
{
    if (!link || !link->isConnected()) {
        qCDebug(VehicleLog) << "sendMessageOnLinkThreadSafe" << link << "not connected!";
        return false;
    }

    _firmwarePlugin->rewriteOutgoingMessage(this, link, &message);
    (void) link->writeMessageThreadSafe(message);
    countMessagesSentByLink(1);
    return true;
}

void Vehicle::countMessagesSentByLink(uint count)
{
    if (count == 0) {
        return;
    }
    // The counter is atomic because links may report from other threads.
    _messagesSent.fetch_add(count);
    if (QThread::currentThread() == thread()) {
        emit messagesSentChanged();
    } else if (!_messagesSentNotifyPending.exchange(true)) {
        // One queued notification at a time from other threads.
        QMetaObject::invokeMethod(this, [this]() {
            // The flag is cleared before the signal goes out. A message counted in between then
            // queues a fresh notification; cleared afterwards, that message could go unannounced.
            _messagesSentNotifyPending.store(false);
            emit messagesSentChanged();
        }, Qt::QueuedConnection);
    }
}

int Vehicle::motorCount() const
{
    // Stays 0 for vehicles other than submarines, and for a submarine whose FRAME_CONFIG is not
    // loaded yet.
    uint8_t frameType = 0;
    if (_vehicleType == MAV_TYPE_SUBMARINE) {
        // The frame of a submarine is a parameter of the component that heartbeats for it.
        static const QString frameConfig = QStringLiteral("FRAME_CONFIG");
        const int componentId = heartbeatComponentId();
        // A negative component id means there is no heartbeat component to ask, so it must be
        // ruled out before the parameter lookup.
        if ((componentId >= 0) && _parameterManager && _parameterManager->parameterExists(componentId, frameConfig)) {
            frameType = static_cast<uint8_t>(_parameterManager->getParameter(componentId, frameConfig)->rawValue().toInt());
        } else {
            qCDebug(VehicleLog) << "FRAME_CONFIG" << "not available, using default frame";
        }
    }
    return MOXMAVLink::motorCount(static_cast<MAV_TYPE>(_vehicleType), frameType);
}

// ---- commands ----

void Vehicle::sendCommandLong(int compId, MAV_CMD command, bool showError, float param1, float param2, float param3, float param4,
                              float param5, float param6, float param7)
{
    _mavCommandQueue->sendCommandLong(compId, command, showError, param1, param2, param3, param4, param5, param6, param7);
}

void Vehicle::sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, bool showError, float param1, float param2, float param3,
                             float param4, double param5, double param6, float param7)
{
    // param5 and param6 stay doubles on this path, which keeps the full resolution of a latitude
    // and longitude.
    _mavCommandQueue->sendCommandInt(compId, command, frame, showError, param1, param2, param3, param4, param5, param6, param7);
}

void Vehicle::sendCommandWithFallback(const std::function<void()> &fallback, bool commandInt, int compId, MAV_CMD command,
                                      bool showError, float param1, float param2, float param3, float param4, double param5,
                                      double param6, float param7)
{
    _mavCommandQueue->sendCommandWithFallback(fallback, commandInt, compId, command, showError, param1, param2, param3, param4, param5,
                                              param6, param7);
}

void Vehicle::sendCommandLongWithHandler(const MavCmdAckHandlerInfo_s *ackHandlerInfo, int compId, MAV_CMD command, float param1,
                                         float param2, float param3, float param4, float param5, float param6, float param7)
{
    // The first argument selects COMMAND_LONG; the variant below passes true for COMMAND_INT.
    // COMMAND_LONG has no frame field, so the frame given here is not part of the message.
    _mavCommandQueue->sendWorker(false, false, ackHandlerInfo, compId, command, MAV_FRAME_GLOBAL, param1, param2, param3, param4, param5,
                                 param6, param7);
}

void Vehicle::sendCommandIntWithHandler(const MavCmdAckHandlerInfo_s *ackHandlerInfo, int compId, MAV_CMD command, MAV_FRAME frame,
                                        float param1, float param2, float param3, float param4, double param5, double param6,
                                        float param7)
{
    _mavCommandQueue->sendWorker(true, false, ackHandlerInfo, compId, command, frame, param1, param2, param3, param4, param5, param6,
                                 param7);
}

void Vehicle::sendCommand(int compId, int command, bool showError, double param1, double param2, double param3, double param4,
                          double param5, double param6, double param7)
{
    // The command goes out as COMMAND_LONG and all seven values are narrowed to float, so a
    // coordinate passed here loses digits; sendCommandInt keeps them.
    _mavCommandQueue->sendCommandLong(compId, static_cast<MAV_CMD>(command), showError, static_cast<float>(param1),
                                      static_cast<float>(param2), static_cast<float>(param3), static_cast<float>(param4),
                                      static_cast<float>(param5), static_cast<float>(param6), static_cast<float>(param7));
}

bool Vehicle::isMavCommandPending(int targetCompId, MAV_CMD command) const
{
    return _mavCommandQueue->isPending(targetCompId, command);
}

void Vehicle::sendArmRequest(bool arm, bool showError)
{
    // param1 is 1 for arm and 0 for disarm. This only asks: _armed changes in _applyArmedState,
    // not here.
    sendCommandLong(_defaultComponentId, MAV_CMD_COMPONENT_ARM_DISARM, showError, arm ? 1.0f : 0.0f);
}

void Vehicle::closeVehicle()
{
    _vehicleLinkManager->closeVehicle();
}

void Vehicle::_stopCommandProcessing()
{
    qCDebug(VehicleLog) << "_stopCommandProcessing - stopping timers and clearing pending commands";
    _mavCommandQueue->stop();
    _requestMessageCoordinator->stop();
    // Set after both queues have been stopped. Disconnecting the repeat timer below means that
    // even a later start of it would send nothing from this vehicle.
    _commandProcessingStopped = true;
    _sendMultipleTimer.stop();
    (void) _sendMultipleTimer.disconnect(this);
}

// ---- state ----

void Vehicle::_applyArmedState(bool armed)
{
    // Repeated reports of the same state end here. Without this test each one would clear the
    // track and set the flight time and distance back to zero.
    if (armed == _armed) {
        return;
    }
    _armed = armed;
    // Sent before the resets below, so a direct listener to arming still sees the track, distance
    // and time of the previous flight.
    emit armedChanged(armed);

    if (armed) {
        setArmedPosition(_coordinate);
        // The track is emptied before it is connected to position changes. Its first point is
        // therefore the first position announced after arming, while the armed position above is
        // the one known at this moment.
        _trajectoryPoints->clear();
        _cameraTriggerPoints->clear();
        (void) connect(this, &Vehicle::coordinateChanged, _trajectoryPoints, &TrajectoryPoints::_vehicleCoordinateChanged,
                       Qt::UniqueConnection);
        _flightTimer.start();
        _flightTimeUpdater.start();
        flightDistance()->setRawValue(0);
        flightTime()->setRawValue(0);
        _lowestBatteryChargeStateAnnouncedMap.clear();
    } else {
        // Disarming stops the clock and the track but resets neither; distance, time and points of
        // the flight stay on show until the next arming.
        _flightTimeUpdater.stop();
        (void) disconnect(this, &Vehicle::coordinateChanged, _trajectoryPoints, &TrajectoryPoints::_vehicleCoordinateChanged);
    }
}

QmlObjectListModel *Vehicle::cameraTriggerPoints() const
{
    return _cameraTriggerPoints->points();
}

void Vehicle::_updateFlightTime()
{
    // Whole seconds, rounded down by the integer division: 61900 ms shows as 61.
    flightTime()->setRawValue(static_cast<double>(_flightTimer.elapsed() / 1000));
}

void Vehicle::_setCapabilities(uint64_t capabilityBits)
{
    // Both members are set before either signal goes out, so a listener to one finds the other
    // already up to date.
    _capabilityBits = capabilityBits;
    _capabilityBitsKnown = true;
    emit capabilitiesKnownChanged(true);
    emit capabilityBitsChanged(_capabilityBits);

    const auto report = [this](uint64_t bit, const char *what) {
        qCDebug(VehicleLog).noquote() << QStringLiteral("Vehicle %1 %2 %3")
                                             .arg(_id)
                                             .arg((_capabilityBits & bit) ? QStringLiteral("supports") : QStringLiteral("does not support"),
                                                  QString::fromLatin1(what));
    };
    report(MAV_PROTOCOL_CAPABILITY_MAVLINK2, "Mavlink 2.0");
    report(MAV_PROTOCOL_CAPABILITY_MISSION_INT, "MISSION_ITEM_INT");
    report(MAV_PROTOCOL_CAPABILITY_COMMAND_INT, "MISSION_COMMAND_INT");
    report(MAV_PROTOCOL_CAPABILITY_MISSION_FENCE, "GeoFence");
    report(MAV_PROTOCOL_CAPABILITY_MISSION_RALLY, "RallyPoints");
    report(MAV_PROTOCOL_CAPABILITY_TERRAIN, "Terrain");
}

void Vehicle::_setHomePosition(const QGeoCoordinate &homeCoord)
{
    // A home position that is reported again unchanged raises no signal, which spares listeners
    // needless work.
    if (homeCoord == _homePosition) {
        return;
    }
    _homePosition = homeCoord;
    qCDebug(VehicleLog) << "new home location set at coordinate: " << homeCoord;
    emit homePositionChanged(_homePosition);
}

void Vehicle::_setUnderway(bool underway)
{
    if (underway != _underway) {
        _underway = underway;
        emit underwayChanged(underway);
        // Airborne is derived from this flag, so it is worked out again after each change.
        _updateAirborne();
    }
}

void Vehicle::_setLanding(bool landing)
{
    // While the vehicle is disarmed the flag keeps its value, whatever is reported.
    if (_armed && (landing != _landing)) {
        _landing = landing;
        emit landingChanged(landing);
    }
}

void Vehicle::_updateAirborne()
{
    const MOXMAVLink::VehicleClass_t vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicleType));
    // Being underway only counts as airborne for vehicles that can fly: a rover or submarine on
    // the move has underway true and airborne false. vehicleTypeChanged runs this too, since a new
    // type can change the answer without any movement.
    const bool airborne = _underway && (vehicleClass != MOXMAVLink::VehicleClassRoverBoat) && (vehicleClass != MOXMAVLink::VehicleClassSub);
    if (airborne != _airborne) {
        _airborne = airborne;
        emit airborneChanged(airborne);
    }
}

void Vehicle::_mavlinkMessageStatus(uint sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent)
{
    // The figures belong to one system id; those of other vehicles must not overwrite this
    // vehicle's counts.
    if (sysid != _id) {
        return;
    }
    _mavlinkSentCount = totalSent;
    _mavlinkReceivedCount = totalReceived;
    _mavlinkLossCount = totalLoss;
    _mavlinkLossPercent = lossPercent;
    // The figures come every few dozen messages; QML hears of them with the message counters.
    _noteCountersChanged();
}

// ---- offline-editing vehicle ----

void Vehicle::trackFirmwareVehicleTypeChanges()
{
    AppSettings *settings = VehicleDetail::appSettings();
    if (!settings) {
        return;
    }
    // Drops connections from an earlier call, so that calling this twice does not run each handler
    // twice per change.
    stopTrackingFirmwareVehicleTypeChanges();
    _offlineSettingsConnections.append(
        connect(settings->offlineEditingFirmwareClass(), &Fact::rawValueChanged, this, &Vehicle::_offlineFirmwareTypeSettingChanged));
    _offlineSettingsConnections.append(
        connect(settings->offlineEditingVehicleClass(), &Fact::rawValueChanged, this, &Vehicle::_offlineVehicleTypeSettingChanged));
    // The connections report later changes only, so the current settings are applied by hand.
    _offlineFirmwareTypeSettingChanged(settings->offlineEditingFirmwareClass()->rawValue());
    _offlineVehicleTypeSettingChanged(settings->offlineEditingVehicleClass()->rawValue());
}

void Vehicle::stopTrackingFirmwareVehicleTypeChanges()
{
    for (const QMetaObject::Connection &connection : std::as_const(_offlineSettingsConnections)) {
        (void) disconnect(connection);
    }
    // Emptied after disconnecting, so a second call finds nothing to do.
    _offlineSettingsConnections.clear();
}

void Vehicle::_offlineFirmwareTypeSettingChanged(const QVariant &value)
{
    _firmwareType = value.toInt();
    // The plugin is picked again with the vehicle type held at this moment, which is why a caller
    // that changes both types should set the vehicle type first.
    _firmwarePlugin = FirmwarePluginManager::instance()->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(_firmwareType),
                                                                                     static_cast<MAV_TYPE>(_vehicleType));
    // Only the terrain bit follows the firmware; fence and rally support are left as they are. The
    // cast makes the complement 64 bits wide, so higher capability bits survive the mask.
    if (_firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        _capabilityBits |= MAV_PROTOCOL_CAPABILITY_TERRAIN;
    } else {
        _capabilityBits &= ~static_cast<uint64_t>(MAV_PROTOCOL_CAPABILITY_TERRAIN);
    }
    emit firmwareTypeChanged();
    emit capabilityBitsChanged(_capabilityBits);
}

void Vehicle::_offlineVehicleTypeSettingChanged(const QVariant &value)
{
    _vehicleType = value.toInt();
    emit vehicleTypeChanged();
}

void Vehicle::setOfflineEditingTypes(int firmwareType, int vehicleType)
{
    // The vehicle type goes first because the firmware handler picks the plugin from both types;
    // in the other order it would still see the old vehicle type. Types that do not change raise
    // no signals.
    if (_vehicleType != vehicleType) {
        _offlineVehicleTypeSettingChanged(vehicleType);
    }
    if (_firmwareType != firmwareType) {
        _offlineFirmwareTypeSettingChanged(firmwareType);
    }
}

void Vehicle::_offlineCruiseSpeedSettingChanged(const QVariant &value)
{
    _defaultCruiseSpeed = value.toDouble();
    // Sent on each change of the setting, which is how planning code learns of a new default
    // without reading the settings itself.
    emit defaultCruiseSpeedChanged(_defaultCruiseSpeed);
}

void Vehicle::_offlineHoverSpeedSettingChanged(const QVariant &value)
{
    _defaultHoverSpeed = value.toDouble();
    emit defaultHoverSpeedChanged(_defaultHoverSpeed);
}

// ---- identity and firmware ----

void Vehicle::registerTelemetryFactGroup(const QString &name, FactGroup *group)
{
    if (!group || name.isEmpty()) {
        return;
    }
    // The first group under a name wins. A refused group is not given a parent either, so it
    // remains the caller's to delete.
    if (_nameToFactGroupMap.contains(name)) {
        qCWarning(VehicleLog) << "Fact group registered twice, keeping the first:" << name;
        return;
    }
    // A group without an owner is tied to the vehicle's lifetime; one that already has a parent
    // keeps it.
    if (!group->parent()) {
        group->setParent(this);
    }
    _addFactGroup(group, name);
}

void Vehicle::setSoloFirmware(bool soloFirmware)
{
    if (soloFirmware != _soloFirmware) {
        _soloFirmware = soloFirmware;
        emit soloFirmwareChanged(soloFirmware);
    }
}

QString Vehicle::firmwareTypeString() const
{
    switch (_firmwareType) {
    // All four names use the translation context "Firmware Class", so they share translations with
    // other texts under that context.
    case MAV_AUTOPILOT_GENERIC: return QCoreApplication::translate("Firmware Class", "Generic");
    case MAV_AUTOPILOT_ARDUPILOTMEGA: return QCoreApplication::translate("Firmware Class", "ArduPilot");
    case MAV_AUTOPILOT_PX4: return QCoreApplication::translate("Firmware Class", "PX4 Pro");
    default: return QCoreApplication::translate("Firmware Class", "Unknown");
    }
}

QString Vehicle::vehicleTypeString() const { return MOXMAVLink::mavTypeToString(static_cast<MAV_TYPE>(_vehicleType)); }
int Vehicle::vehicleClass() const { return MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicleType)); }
// This and the next tests work the class out from _vehicleType on each call, so a changed type
// takes effect at once and there is no cached class to refresh.
bool Vehicle::airship() const { return vehicleClass() == MOXMAVLink::VehicleClassAirship; }
bool Vehicle::fixedWing() const { return vehicleClass() == MOXMAVLink::VehicleClassFixedWing; }
bool Vehicle::multiRotor() const { return vehicleClass() == MOXMAVLink::VehicleClassMultiRotor; }
bool Vehicle::vtol() const { return vehicleClass() == MOXMAVLink::VehicleClassVTOL; }
bool Vehicle::rover() const { return vehicleClass() == MOXMAVLink::VehicleClassRoverBoat; }
bool Vehicle::sub() const { return vehicleClass() == MOXMAVLink::VehicleClassSub; }
QString Vehicle::vehicleClassInternalName() const
{
    return MOXMAVLink::vehicleClassInternalName(static_cast<MOXMAVLink::VehicleClass_t>(vehicleClass()));
}

QString Vehicle::firmwareVersionTypeString() const
{
    return MOXMAVLink::firmwareVersionTypeToString(static_cast<FIRMWARE_VERSION_TYPE>(_firmwareVersionType));
}

void Vehicle::setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion, int versionType)
{
    _firmwareMajorVersion = majorVersion;
    _firmwareMinorVersion = minorVersion;
    _firmwarePatchVersion = patchVersion;
    _firmwareVersionType = versionType;
    // Sent on every call, even with the same numbers. Among other things it makes the vehicle
    // forget its cached arming parameter, which can differ between versions.
    emit firmwareVersionChanged();
}

void Vehicle::setFirmwareCustomVersion(int majorVersion, int minorVersion, int patchVersion)
{
    _firmwareCustomMajorVersion = majorVersion;
    _firmwareCustomMinorVersion = minorVersion;
    _firmwareCustomPatchVersion = patchVersion;
    emit firmwareCustomVersionChanged();
}

void Vehicle::setGitHash(const QString &gitHash)
{
    _gitHash = gitHash;
    emit gitHashChanged(_gitHash);
}

void Vehicle::setVehicleUID(const QByteArray &uidBytes, uint16_t vendorId, uint16_t productId)
{
    // Stores exactly 8 bytes: longer ids are cut and shorter ones filled with zeros. vehicleUID()
    // relies on this when it reads index 7.
    _uid = uidBytes.left(8);
    _uid.resize(8, '\0');
    _vendorId = vendorId;
    _productId = productId;
    emit vehicleUIDChanged();
}

quint64 Vehicle::vehicleUID() const
{
    quint64 uid = 0;
    // Runs from the last byte to the first, so the first byte ends up lowest: bytes 01 02 followed
    // by zeros give 0x0201, which is 513.
    for (int i = 7; i >= 0; --i) {
        uid = (uid << 8) | static_cast<uint8_t>(_uid.at(i));
    }
    return uid;
}

QString Vehicle::vehicleUIDStr() const
{
    QStringList bytes;
    for (const char byte : _uid) {
        // Char may be signed, so the cast to uint8_t keeps a byte such as F0 from turning into a
        // negative number. Bytes are written in stored order with two digits each: 0A 1B becomes
        // "0A:1B".
        bytes.append(QStringLiteral("%1").arg(static_cast<uint8_t>(byte), 2, 16, QLatin1Char('0')).toUpper());
    }
    return bytes.join(QLatin1Char(':'));
}

void Vehicle::setComponentMetadataUri(const QString &uri, uint32_t crc)
{
    _componentMetadataUri = uri;
    _componentMetadataCrc = crc;
    qCDebug(VehicleLog) << "Component metadata at" << uri << "crc" << crc;
}

// The plugin call takes a non-const vehicle, hence the cast. Like the getters below, this gives an
// empty value when there is no plugin.
QString Vehicle::hobbsMeter() const { return _firmwarePlugin ? _firmwarePlugin->getHobbsMeter(const_cast<Vehicle *>(this)) : QString(); }
QString Vehicle::vehicleImageOpaque() const { return _firmwarePlugin ? _firmwarePlugin->vehicleImageOpaque(this) : QString(); }
QString Vehicle::vehicleImageOutline() const { return _firmwarePlugin ? _firmwarePlugin->vehicleImageOutline(this) : QString(); }
QVariantList Vehicle::toolIndicators() { return _firmwarePlugin ? _firmwarePlugin->toolIndicators(this) : QVariantList(); }
QVariant Vehicle::expandedToolbarIndicatorSource(const QString &indicatorName) const
{
    return _firmwarePlugin ? _firmwarePlugin->expandedToolbarIndicatorSource(this, indicatorName) : QVariant();
}
bool Vehicle::hasGripper() const { return _firmwarePlugin && _firmwarePlugin->hasGripper(this); }
bool Vehicle::coaxialMotors() { return _firmwarePlugin && _firmwarePlugin->hasCoaxialMotors(this); }
bool Vehicle::xConfigMotors() { return _firmwarePlugin && _firmwarePlugin->hasXConfigMotors(this); }

bool Vehicle::usingHighLatencyLink() const
{
    // The shared pointer keeps the link alive for the whole test, even if the link manager drops
    // it meanwhile. No link, or one without a configuration, counts as not high latency.
    const SharedLinkInterfacePtr link = _vehicleLinkManager ? _vehicleLinkManager->primaryLink() : SharedLinkInterfacePtr();
    return link && link->linkConfiguration() && link->linkConfiguration()->isHighLatency();
}

bool Vehicle::inFwdFlight() const
{
    // A fixed-wing vehicle is always in forward flight by this rule, a VTOL only while it reports
    // so, and other classes never. This is why both vehicleTypeChanged and vtolInFwdFlightChanged
    // are passed on as inFwdFlightChanged.
    return fixedWing() || (vtol() && _vtolInFwdFlight);
}

void Vehicle::setArmedPosition(const QGeoCoordinate &position)
{
    if (position != _armedPosition) {
        _armedPosition = position;
        emit armedPositionChanged();
    }
}

QString Vehicle::prearmError() const
{
    // _statusTexts is created late in _commonInit, so an earlier call gets an empty text.
    return _statusTexts ? _statusTexts->prearmError() : QString();
}

void Vehicle::setPrearmError(const QString &prearmError)
{
    if (_statusTexts) {
        _statusTexts->setPrearmError(prearmError);
    }
}

void Vehicle::setRebootRequired(bool rebootRequired)
{
    if (rebootRequired != _rebootRequired) {
        _rebootRequired = rebootRequired;
        emit rebootRequiredChanged();
    }
}

void Vehicle::setCheckListState(CheckList checkListState)
{
    _checkListState = checkListState;
    // Unlike the neighbouring setters this one signals on every call, also when the state is the
    // same.
    emit checkListStateChanged();
}

void Vehicle::setOfflineEditingDefaultComponentId(int defaultComponentId)
{
    // The component id of a live vehicle is fixed by its constructor and is the target of its
    // commands, so only the offline vehicle may change it.
    if (_offlineEditingVehicle) {
        _defaultComponentId = defaultComponentId;
    } else {
        qCWarning(VehicleLog) << "setOfflineEditingDefaultComponentId called on a live vehicle";
    }
}

MOXMapCircle *Vehicle::orbitMapCircle()
{
    // Created on first use and owned by the vehicle; later calls return the same object, so
    // bindings to it stay valid.
    if (!_orbitMapCircle) {
        _orbitMapCircle = new MOXMapCircle(this);
        _orbitMapCircle->setShowRotation(true);
    }
    return _orbitMapCircle;
}

void Vehicle::_orbitTelemetryTimeout()
{
    // The timer ran out without being started again, so the orbit is taken as over. The circle
    // object itself is kept.
    _orbitActive = false;
    emit orbitActiveChanged(false);
}

void Vehicle::_createEventManager()
{
    // The hooks ask the vehicle at the moment they are called, so the event manager sees the
    // current link, mode and id and not those at the time of its creation.
    MAVLinkEventManager::Hooks hooks;
    hooks.vehicleId = [this]() { return uint32_t(id()); };
    hooks.isPx4 = [this]() { return px4Firmware(); };
    hooks.effectiveCustomMode = [this]() { return effectiveCustomMode(); };
    hooks.primaryLink = [this]() { return _vehicleLinkManager ? _vehicleLinkManager->primaryLink() : SharedLinkInterfacePtr(); };
    hooks.sendMessage = [this](LinkInterface *link, const mavlink_message_t &message) { return sendMessageOnLinkThreadSafe(link, message); };
    _eventManager = new MAVLinkEventManager(hooks, this);
    // Events are shown like status texts; a component that reports its checks as events sends
    // no PreArm texts worth showing.
    (void) connect(_eventManager, &MAVLinkEventManager::statusTextMessageFromEvent, this,
                   [this](uint8_t compid, int severity, const QString &text, const QString &description) {
                       (void) _statusTexts->handleTextMessage(compid, uint8_t(severity), text, description);
                   });
    _statusTexts->setHealthAndArmingChecksSupported([this](uint8_t compid) {
        // A component with no event handler yet counts as not supporting these checks, so its
        // PreArm texts are still shown.
        const EventHandler *handler = _eventManager->existingEventHandler(compid);
        return handler && handler->healthAndArmingChecksSupported();
    });
    (void) connect(this, &Vehicle::effectiveCustomModeChanged, _eventManager, &MAVLinkEventManager::refreshReports);
}

HealthAndArmingCheckReport *Vehicle::healthAndArmingCheckReport() const
{
    return _eventManager ? _eventManager->report() : nullptr;
}

void Vehicle::setEventsMetadata(uint8_t componentId, const QString &metadataFile)
{
    // An empty file name is ignored, which leaves any metadata set earlier in place.
    if (_eventManager && !metadataFile.isEmpty()) {
        (void) _eventManager->eventHandlerForCompId(componentId)->setMetadata(metadataFile);
    }
}

// ---- flow images, cameras and trigger points ----

uint Vehicle::flowImageIndex() const
{
    return _imageProtocolManager ? _imageProtocolManager->flowImageIndex() : 0;
}

void Vehicle::_storeFlowImage(const QImage &image)
{
    // An image that could not be decoded leaves the last good one on show.
    if (image.isNull()) {
        qCDebug(VehicleLog) << "Flow image of vehicle" << _id << "could not be decoded";
        return;
    }
    // The image arrives bottom row first.
    if (MOXImageProvider *provider = MOXImageProvider::applicationProvider()) {
        // Flips the image top to bottom only, without swapping left and right, and stores it under
        // the vehicle's id so that several vehicles do not overwrite each other's image.
        provider->setImage(image.mirrored(false, true), _id);
    } else {
        qCDebug(VehicleLog) << "No image provider for the flow image of vehicle" << _id;
    }
}

QVariantList Vehicle::staticCameraList() const
{
    static const QVariantList emptyList;
    // Without a camera manager the answer is empty and the camera data is not parsed at all.
    if (!_cameraManager) {
        return emptyList;
    }
    // One parse for the whole process; the records live as long as the process.
    static const QVariantList cameraList = []() {
        // Runs once, on the first call that gets this far; the static then serves every vehicle.
        // Initialization of a local static is thread-safe.
        QVariantList list;
        for (CameraMetaData *camera : CameraMetaData::parseCameraMetaData()) {
            list.append(QVariant::fromValue(camera));
        }
        return list;
    }();
    return cameraList;
}

void Vehicle::_sendSetMessageInterval(int messageId, int intervalUs)
{
    // The command's parameters are floats, which hold whole numbers exactly up to 16777216. That
    // covers the 24-bit message ids of MAVLink 2 and intervals up to about 16.7 s.
    sendCommandLong(_defaultComponentId, MAV_CMD_SET_MESSAGE_INTERVAL, true, static_cast<float>(messageId), static_cast<float>(intervalUs));
}

void Vehicle::setActuators(Actuators *actuators)
{
    if (_actuators == actuators) {
        return;
    }
    // Only the pointer is stored: the previous object is not deleted and the new one gets no
    // parent here, so ownership stays with the caller.
    _actuators = actuators;
    emit actuatorsChanged();
}
