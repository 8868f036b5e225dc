#include "Vehicle.h"

#include "AppSettings.h"
#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "MAVLinkProtocol.h"
#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "RequestMessageCoordinator.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"
#include "VehicleSupports.h"
#include "Autotune.h"
#include "MAVLinkLogManager.h"
#include "RemoteIDManager.h"
#include "TrajectoryPoints.h"
#include "VehicleCsvLogger.h"
#include "VehicleDerivedTelemetry.h"
#include "VehicleReadiness.h"
#include "VehicleStatusTexts.h"
#include "VehicleTelemetryGroups.h"
#include "VideoSettings.h"

#include <QtCore/QThread>

MOX_LOGGING_CATEGORY(VehicleLog, "Vehicle.Vehicle")

namespace VehicleDetail {

// The offline-editing vehicle starts with values no setting offers, so that the first
// settings read replaces both.
constexpr int offlineFirmwareTypeMarker = 22;
constexpr int offlineVehicleTypeMarker = 50;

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

    if (MAVLinkProtocol *protocol = MAVLinkProtocol::instance()) {
        (void) connect(protocol, &MAVLinkProtocol::messageReceived, this, &Vehicle::_mavlinkMessageReceived);
        (void) connect(protocol, &MAVLinkProtocol::mavlinkMessageStatus, this, &Vehicle::_mavlinkMessageStatus);
    }

    _commonInit(link);

    _applySubVideoRule();

    _readiness = new VehicleReadiness(this);
    _readiness->update();
    _csvLogger = new VehicleCsvLogger(this);

    // Not built yet, skipped until they exist: the setup (autopilot) plugin, the initial-connect
    // sequence, the send-multiple timer, the orbit telemetry timer.

    _firmwarePlugin->prepareVehicle(this);
    for (Fact *fact : std::as_const(_nameToFactMap)) {
        _firmwarePlugin->tailorFactMetaData(static_cast<uint8_t>(_vehicleType), fact->metaData());
    }
}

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

    if (_firmwareType == VehicleDetail::offlineFirmwareTypeMarker) {
        trackFirmwareVehicleTypeChanges();
    }

    _commonInit(nullptr);

    if (AppSettings *settings = VehicleDetail::appSettings()) {
        (void) connect(settings->offlineEditingCruiseSpeed(), &Fact::rawValueChanged, this, &Vehicle::_offlineCruiseSpeedSettingChanged);
        (void) connect(settings->offlineEditingHoverSpeed(), &Fact::rawValueChanged, this, &Vehicle::_offlineHoverSpeedSettingChanged);
    }

    _offlineFirmwareTypeSettingChanged(_firmwareType);
    _firmwarePlugin->prepareVehicle(this);
}

Vehicle::~Vehicle()
{
    qCDebug(VehicleLog) << "~Vehicle" << this;
    if (_mavCommandQueue) {
        _mavCommandQueue->stop();
    }
    if (_requestMessageCoordinator) {
        _requestMessageCoordinator->stop();
    }
    _flightTimeUpdater.stop();
}

void Vehicle::_readDefaultSpeeds()
{
    if (AppSettings *settings = VehicleDetail::appSettings()) {
        _defaultCruiseSpeed = settings->offlineEditingCruiseSpeed()->rawValue().toDouble();
        _defaultHoverSpeed = settings->offlineEditingHoverSpeed()->rawValue().toDouble();
    }
}

void Vehicle::_commonInit(LinkInterface *link)
{
    FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance();
    _firmwarePlugin = pluginManager->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(_firmwareType),
                                                                static_cast<MAV_TYPE>(_vehicleType));
    (void) connect(_firmwarePlugin, &FirmwarePlugin::toolIndicatorsChanged, this, &Vehicle::toolIndicatorsChanged);

    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::inFwdFlightChanged);
    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::_updateAirborne);
    (void) connect(this, &Vehicle::vtolInFwdFlightChanged, this, &Vehicle::inFwdFlightChanged);

    _mavCommandQueue = new MavCommandQueue(this);
    (void) connect(_mavCommandQueue, &MavCommandQueue::commandResult, this, &Vehicle::mavCommandResult);

    _requestMessageCoordinator = new RequestMessageCoordinator(this, _mavCommandQueue);

    _vehicleLinkManager = new VehicleLinkManager(this);
    if (link) {
        _vehicleLinkManager->_addLink(link);
    }

    if (MOXCorePlugin *corePlugin = MOXCorePlugin::instance()) {
        (void) connect(corePlugin, &MOXCorePlugin::showAdvancedUIChanged, this, &Vehicle::flightModesChanged);
    }

    _trajectoryPoints = new TrajectoryPoints(this, this);
    _remoteIDManager = new RemoteIDManager(this);
    _mavlinkLogManager = new MAVLinkLogManager(this);
    _autotune = new Autotune(this);
    _derivedTelemetry = new VehicleDerivedTelemetry(this);

    _statusTexts = new VehicleStatusTexts(this);
    (void) connect(_statusTexts, &VehicleStatusTexts::textMessageReceived, this, &Vehicle::textMessageReceived);
    (void) connect(this, &Vehicle::flightModeChanged, _statusTexts, &VehicleStatusTexts::announceFlightMode);
    (void) connect(this, &Vehicle::armedChanged, _statusTexts, &VehicleStatusTexts::announceArmed);
    _telemetryGroups = std::make_unique<VehicleTelemetryGroups>(this);
    for (const auto &[name, group] : _telemetryGroups->namedGroups()) {
        _addFactGroup(group, name);
    }

    if (const QMap<QString, FactGroup *> *groups = _firmwarePlugin->firmwareFactGroups()) {
        for (auto it = groups->constBegin(); it != groups->constEnd(); ++it) {
            _addFactGroup(it.value(), it.key());
        }
    }

    _flightTimeUpdater.setInterval(1000);
    _flightTimeUpdater.setSingleShot(false);
    (void) connect(&_flightTimeUpdater, &QTimer::timeout, this, &Vehicle::_updateFlightTime);

    _applySubVideoRule();

    _vehicleSupports = new VehicleSupports(this);
    (void) connect(this, &Vehicle::firmwareTypeChanged, _vehicleSupports, &VehicleSupports::terrainFrameChanged);
    (void) connect(this, &Vehicle::firmwareTypeChanged, _vehicleSupports, &VehicleSupports::vtolMulticopterTakeoffChanged);
    (void) connect(this, &Vehicle::vehicleTypeChanged, _vehicleSupports, &VehicleSupports::vtolMulticopterTakeoffChanged);
}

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
    if (instanceData) {
        instanceData->setParent(this);
    }
    _firmwarePluginInstanceData = instanceData;
}

QString Vehicle::flightMode() const
{
    return _firmwarePlugin ? _firmwarePlugin->flightMode(_base_mode, _custom_mode) : QString();
}

QString Vehicle::_vehicleIdSpeech() const
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && (manager->vehicles()->count() > 1)) {
        return tr("Vehicle %1 ").arg(_id);
    }
    return QString();
}

bool Vehicle::sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message)
{
    if (!link || !link->isConnected()) {
        qCDebug(VehicleLog) << "sendMessageOnLinkThreadSafe" << link << "not connected!";
        return false;
    }

    _firmwarePlugin->rewriteOutgoingMessage(this, link, &message);
    (void) link->writeMessageThreadSafe(message);
    _messagesSent.fetch_add(1);

    if (QThread::currentThread() == thread()) {
        emit messagesSentChanged();
    } else if (!_messagesSentNotifyPending.exchange(true)) {
        // One queued notification at a time from other threads.
        QMetaObject::invokeMethod(this, [this]() {
            _messagesSentNotifyPending.store(false);
            emit messagesSentChanged();
        }, Qt::QueuedConnection);
    }
    return true;
}

int Vehicle::motorCount() const
{
    uint8_t frameType = 0;
    if (_vehicleType == MAV_TYPE_SUBMARINE) {
        // The "FRAME_CONFIG" parameter is read once the parameter manager exists.
        qCDebug(VehicleLog) << "FRAME_CONFIG" << "not available, using default frame";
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
    // The send-multiple timer stops here too once it exists.
}

// ---- state ----

void Vehicle::_applyArmedState(bool armed)
{
    if (armed == _armed) {
        return;
    }
    _armed = armed;
    emit armedChanged(armed);

    if (armed) {
        // The camera trigger points are cleared here once they exist.
        _trajectoryPoints->clear();
        (void) connect(this, &Vehicle::coordinateChanged, _trajectoryPoints, &TrajectoryPoints::_vehicleCoordinateChanged,
                       Qt::UniqueConnection);
        _flightTimer.start();
        _flightTimeUpdater.start();
        flightDistance()->setRawValue(0);
        flightTime()->setRawValue(0);
        _lowestBatteryChargeStateAnnouncedMap.clear();
    } else {
        _flightTimeUpdater.stop();
        (void) disconnect(this, &Vehicle::coordinateChanged, _trajectoryPoints, &TrajectoryPoints::_vehicleCoordinateChanged);
    }
}

void Vehicle::_updateFlightTime()
{
    flightTime()->setRawValue(static_cast<double>(_flightTimer.elapsed() / 1000));
}

void Vehicle::_setCapabilities(uint64_t capabilityBits)
{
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
        _updateAirborne();
    }
}

void Vehicle::_setLanding(bool landing)
{
    if (_armed && (landing != _landing)) {
        _landing = landing;
        emit landingChanged(landing);
    }
}

void Vehicle::_updateAirborne()
{
    const MOXMAVLink::VehicleClass_t vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicleType));
    const bool airborne = _underway && (vehicleClass != MOXMAVLink::VehicleClassRoverBoat) && (vehicleClass != MOXMAVLink::VehicleClassSub);
    if (airborne != _airborne) {
        _airborne = airborne;
        emit airborneChanged(airborne);
    }
}

void Vehicle::_mavlinkMessageStatus(uint sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent)
{
    if (sysid != _id) {
        return;
    }
    _mavlinkSentCount = totalSent;
    _mavlinkReceivedCount = totalReceived;
    _mavlinkLossCount = totalLoss;
    _mavlinkLossPercent = lossPercent;
    emit mavlinkStatusChanged();
}

// ---- offline-editing vehicle ----

void Vehicle::trackFirmwareVehicleTypeChanges()
{
    AppSettings *settings = VehicleDetail::appSettings();
    if (!settings) {
        return;
    }
    stopTrackingFirmwareVehicleTypeChanges();
    _offlineSettingsConnections.append(
        connect(settings->offlineEditingFirmwareClass(), &Fact::rawValueChanged, this, &Vehicle::_offlineFirmwareTypeSettingChanged));
    _offlineSettingsConnections.append(
        connect(settings->offlineEditingVehicleClass(), &Fact::rawValueChanged, this, &Vehicle::_offlineVehicleTypeSettingChanged));
    _offlineFirmwareTypeSettingChanged(settings->offlineEditingFirmwareClass()->rawValue());
    _offlineVehicleTypeSettingChanged(settings->offlineEditingVehicleClass()->rawValue());
}

void Vehicle::stopTrackingFirmwareVehicleTypeChanges()
{
    for (const QMetaObject::Connection &connection : std::as_const(_offlineSettingsConnections)) {
        (void) disconnect(connection);
    }
    _offlineSettingsConnections.clear();
}

void Vehicle::_offlineFirmwareTypeSettingChanged(const QVariant &value)
{
    _firmwareType = value.toInt();
    _firmwarePlugin = FirmwarePluginManager::instance()->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(_firmwareType),
                                                                                     static_cast<MAV_TYPE>(_vehicleType));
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

void Vehicle::_offlineCruiseSpeedSettingChanged(const QVariant &value)
{
    _defaultCruiseSpeed = value.toDouble();
    emit defaultCruiseSpeedChanged(_defaultCruiseSpeed);
}

void Vehicle::_offlineHoverSpeedSettingChanged(const QVariant &value)
{
    _defaultHoverSpeed = value.toDouble();
    emit defaultHoverSpeedChanged(_defaultHoverSpeed);
}

