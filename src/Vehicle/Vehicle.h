#pragma once

// The station's model of one MAVLink system: its identity, the firmware plugin chosen for it,
// its command queue, message requests and link supervision, its telemetry facts and the state
// its message handlers keep. MultiVehicleManager creates one live vehicle per system id from
// its first autopilot heartbeat; one more vehicle, the offline-editing vehicle, lives without
// links so that plans can be edited with no vehicle connected.
//
// Every message of every link reaches every live vehicle through
// MAVLinkProtocol::messageReceived; _mavlinkMessageReceived keeps the vehicle's own messages,
// hands them to its managers and fact groups in a fixed order, runs the handler of the message
// id and finally re-emits them as mavlinkMessageReceived. Everything the vehicle sends leaves
// through sendMessageOnLinkThreadSafe.

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "FirmwarePlugin.h"
#include "VehicleFactGroup.h"
#include "VehicleTelemetryGroups.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

class MavCommandQueue;
class RequestMessageCoordinator;
class TrajectoryPoints;
class RemoteIDManager;
class MAVLinkLogManager;
class Autotune;
class VehicleStatusTexts;
class VehicleReadiness;
class VehicleCsvLogger;
class VehicleDerivedTelemetry;
class VehicleLinkManager;
class VehicleSupports;

MOX_DECLARE_LOGGING_CATEGORY(VehicleLog)

Q_MOC_INCLUDE("VehicleLinkManager.h")
Q_MOC_INCLUDE("VehicleSupports.h")
Q_MOC_INCLUDE("RadioStatusFactGroup.h")
Q_MOC_INCLUDE("TrajectoryPoints.h")
Q_MOC_INCLUDE("RemoteIDManager.h")
Q_MOC_INCLUDE("MAVLinkLogManager.h")
Q_MOC_INCLUDE("Autotune.h")
Q_MOC_INCLUDE("VehicleReadiness.h")
Q_MOC_INCLUDE("VehicleStatusTexts.h")
Q_MOC_INCLUDE("TelemetryListModels.h")
Q_MOC_INCLUDE("TerrainFactGroup.h")
Q_MOC_INCLUDE("VehicleClockFactGroup.h")
Q_MOC_INCLUDE("VehicleDistanceSensorFactGroup.h")
Q_MOC_INCLUDE("VehicleEFIFactGroup.h")
Q_MOC_INCLUDE("VehicleEstimatorStatusFactGroup.h")
Q_MOC_INCLUDE("VehicleGPSFactGroup.h")
Q_MOC_INCLUDE("VehicleGeneratorFactGroup.h")
Q_MOC_INCLUDE("VehicleHygrometerFactGroup.h")
Q_MOC_INCLUDE("VehicleLocalPositionFactGroup.h")
Q_MOC_INCLUDE("VehicleLocalPositionSetpointFactGroup.h")
Q_MOC_INCLUDE("VehicleRPMFactGroup.h")
Q_MOC_INCLUDE("VehicleSetpointFactGroup.h")
Q_MOC_INCLUDE("VehicleTemperatureFactGroup.h")
Q_MOC_INCLUDE("VehicleVibrationFactGroup.h")
Q_MOC_INCLUDE("VehicleWindFactGroup.h")

class Vehicle : public VehicleFactGroup, public VehicleTypes
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(uint id READ id CONSTANT)
    Q_PROPERTY(bool isOfflineEditingVehicle READ isOfflineEditingVehicle CONSTANT)
    Q_PROPERTY(bool armed READ armed WRITE setArmedShowError NOTIFY armedChanged)
    Q_PROPERTY(QString flightMode READ flightMode NOTIFY flightModeChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QGeoCoordinate homePosition READ homePosition NOTIFY homePositionChanged)
    Q_PROPERTY(bool underway READ underway NOTIFY underwayChanged)
    Q_PROPERTY(bool airborne READ airborne NOTIFY airborneChanged)
    Q_PROPERTY(bool landing READ landing NOTIFY landingChanged)
    Q_PROPERTY(bool vtolInFwdFlight READ vtolInFwdFlight NOTIFY vtolInFwdFlightChanged)
    Q_PROPERTY(bool readyToFlyAvailable READ readyToFlyAvailable NOTIFY readyToFlyAvailableChanged)
    Q_PROPERTY(bool readyToFly READ readyToFly NOTIFY readyToFlyChanged)
    Q_PROPERTY(bool allSensorsHealthy READ allSensorsHealthy NOTIFY allSensorsHealthyChanged)
    Q_PROPERTY(int sensorsPresentBits READ sensorsPresentBits NOTIFY sensorsPresentBitsChanged)
    Q_PROPERTY(int sensorsEnabledBits READ sensorsEnabledBits NOTIFY sensorsEnabledBitsChanged)
    Q_PROPERTY(int sensorsHealthBits READ sensorsHealthBits NOTIFY sensorsHealthBitsChanged)
    Q_PROPERTY(int sensorsUnhealthyBits READ sensorsUnhealthyBits NOTIFY sensorsUnhealthyBitsChanged)
    Q_PROPERTY(bool capabilitiesKnown READ capabilitiesKnown NOTIFY capabilitiesKnownChanged)
    Q_PROPERTY(quint64 capabilityBits READ capabilityBits NOTIFY capabilityBitsChanged)
    Q_PROPERTY(uint messagesReceived READ messagesReceived NOTIFY messagesReceivedChanged)
    Q_PROPERTY(uint messagesSent READ messagesSent NOTIFY messagesSentChanged)
    Q_PROPERTY(uint messagesLost READ messagesLost NOTIFY messagesLostChanged)
    Q_PROPERTY(int motorCount READ motorCount CONSTANT)
    Q_PROPERTY(double defaultCruiseSpeed READ defaultCruiseSpeed NOTIFY defaultCruiseSpeedChanged)
    Q_PROPERTY(double defaultHoverSpeed READ defaultHoverSpeed NOTIFY defaultHoverSpeedChanged)
    Q_PROPERTY(VehicleLinkManager *vehicleLinkManager READ vehicleLinkManager CONSTANT)
    Q_PROPERTY(VehicleSupports *supports READ supports CONSTANT)
    Q_PROPERTY(VehicleFactGroup *vehicle READ vehicleFactGroup CONSTANT)
    Q_PROPERTY(bool firstControlStatusReceived READ firstControlStatusReceived NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool sendControlRequestAllowed READ sendControlRequestAllowed NOTIFY sendControlRequestAllowedChanged)
    Q_PROPERTY(VehicleGPSFactGroup *gps READ gpsFactGroup CONSTANT)
    Q_PROPERTY(VehicleGPSFactGroup *gps2 READ gps2FactGroup CONSTANT)
    Q_PROPERTY(VehicleWindFactGroup *wind READ windFactGroup CONSTANT)
    Q_PROPERTY(VehicleVibrationFactGroup *vibration READ vibrationFactGroup CONSTANT)
    Q_PROPERTY(VehicleTemperatureFactGroup *temperature READ temperatureFactGroup CONSTANT)
    Q_PROPERTY(VehicleClockFactGroup *clock READ clockFactGroup CONSTANT)
    Q_PROPERTY(VehicleSetpointFactGroup *setpoint READ setpointFactGroup CONSTANT)
    Q_PROPERTY(VehicleDistanceSensorFactGroup *distanceSensor READ distanceSensorFactGroup CONSTANT)
    Q_PROPERTY(VehicleLocalPositionFactGroup *localPosition READ localPositionFactGroup CONSTANT)
    Q_PROPERTY(VehicleLocalPositionSetpointFactGroup *localPositionSetpoint READ localPositionSetpointFactGroup CONSTANT)
    Q_PROPERTY(VehicleEstimatorStatusFactGroup *estimatorStatus READ estimatorStatusFactGroup CONSTANT)
    Q_PROPERTY(TerrainFactGroup *terrain READ terrainFactGroup CONSTANT)
    Q_PROPERTY(VehicleHygrometerFactGroup *hygrometer READ hygrometerFactGroup CONSTANT)
    Q_PROPERTY(VehicleGeneratorFactGroup *generator READ generatorFactGroup CONSTANT)
    Q_PROPERTY(VehicleEFIFactGroup *efi READ efiFactGroup CONSTANT)
    Q_PROPERTY(VehicleRPMFactGroup *rpm READ rpmFactGroup CONSTANT)
    Q_PROPERTY(RadioStatusFactGroup *radioStatus READ radioStatusFactGroup CONSTANT)
    Q_PROPERTY(TrajectoryPoints *trajectoryPoints READ trajectoryPoints CONSTANT)
    Q_PROPERTY(RemoteIDManager *remoteIDManager READ remoteIDManager CONSTANT)
    Q_PROPERTY(MAVLinkLogManager *mavlinkLogManager READ mavlinkLogManager CONSTANT)
    Q_PROPERTY(Autotune *autotune READ autotune CONSTANT)
    Q_PROPERTY(VehicleReadiness *readiness READ readiness CONSTANT)
    Q_PROPERTY(VehicleStatusTexts *statusTexts READ statusTexts CONSTANT)
    Q_PROPERTY(BatteryFactGroupListModel *batteries READ batteries CONSTANT)
    Q_PROPERTY(EscStatusFactGroupListModel *escs READ escs CONSTANT)

public:
    /// A live vehicle heard first on link.
    Vehicle(LinkInterface *link, uint vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType,
            QObject *parent = nullptr);
    /// The offline-editing vehicle.
    explicit Vehicle(QObject *parent = nullptr);
    ~Vehicle() override;

    // ---- identity ----
    uint id() const { return _id; }
    int defaultComponentId() const { return _defaultComponentId; }
    bool isOfflineEditingVehicle() const { return _offlineEditingVehicle; }
    int firmwareType() const { return _firmwareType; }
    int vehicleType() const { return _vehicleType; }
    bool px4Firmware() const { return _firmwareType == MAV_AUTOPILOT_PX4; }
    bool apmFirmware() const { return _firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA; }
    FirmwarePlugin *firmwarePlugin() const { return _firmwarePlugin; }
    FirmwarePluginInstanceData *firmwarePluginInstanceData() const { return _firmwarePluginInstanceData; }
    /// The firmware plugin attaches its per-vehicle data (the vehicle becomes its parent).
    void setFirmwarePluginInstanceData(FirmwarePluginInstanceData *instanceData);
    /// The component of the first HEARTBEAT the vehicle saw (-1 before it).
    int heartbeatComponentId() const { return _messageSeqStarted ? _compID : -1; }

    // ---- managers ----
    VehicleLinkManager *vehicleLinkManager() const { return _vehicleLinkManager; }
    MavCommandQueue *mavCommandQueue() const { return _mavCommandQueue; }
    RequestMessageCoordinator *requestMessageCoordinator() const { return _requestMessageCoordinator; }
    VehicleSupports *supports() const { return _vehicleSupports; }
    VehicleFactGroup *vehicleFactGroup() { return this; }

    TrajectoryPoints *trajectoryPoints() const { return _trajectoryPoints; }
    RemoteIDManager *remoteIDManager() const { return _remoteIDManager; }
    MAVLinkLogManager *mavlinkLogManager() const { return _mavlinkLogManager; }
    Autotune *autotune() const { return _autotune; }
    /// Null on the offline-editing vehicle.
    VehicleReadiness *readiness() const { return _readiness; }
    /// Null on the offline-editing vehicle.
    VehicleCsvLogger *csvLogger() const { return _csvLogger; }
    VehicleDerivedTelemetry *derivedTelemetry() const { return _derivedTelemetry; }
    VehicleStatusTexts *statusTexts() const { return _statusTexts; }

    // ---- telemetry fact groups ----
    VehicleGPSFactGroup *gpsFactGroup() const { return _telemetryGroups->gps(); }
    VehicleGPSFactGroup *gps2FactGroup() const { return _telemetryGroups->gps2(); }
    VehicleWindFactGroup *windFactGroup() const { return _telemetryGroups->wind(); }
    VehicleVibrationFactGroup *vibrationFactGroup() const { return _telemetryGroups->vibration(); }
    VehicleTemperatureFactGroup *temperatureFactGroup() const { return _telemetryGroups->temperature(); }
    VehicleClockFactGroup *clockFactGroup() const { return _telemetryGroups->clock(); }
    VehicleSetpointFactGroup *setpointFactGroup() const { return _telemetryGroups->setpoint(); }
    VehicleDistanceSensorFactGroup *distanceSensorFactGroup() const { return _telemetryGroups->distanceSensor(); }
    VehicleLocalPositionFactGroup *localPositionFactGroup() const { return _telemetryGroups->localPosition(); }
    VehicleLocalPositionSetpointFactGroup *localPositionSetpointFactGroup() const { return _telemetryGroups->localPositionSetpoint(); }
    VehicleEstimatorStatusFactGroup *estimatorStatusFactGroup() const { return _telemetryGroups->estimatorStatus(); }
    TerrainFactGroup *terrainFactGroup() const { return _telemetryGroups->terrain(); }
    VehicleHygrometerFactGroup *hygrometerFactGroup() const { return _telemetryGroups->hygrometer(); }
    VehicleGeneratorFactGroup *generatorFactGroup() const { return _telemetryGroups->generator(); }
    VehicleEFIFactGroup *efiFactGroup() const { return _telemetryGroups->efi(); }
    VehicleRPMFactGroup *rpmFactGroup() const { return _telemetryGroups->rpm(); }
    RadioStatusFactGroup *radioStatusFactGroup() const { return _telemetryGroups->radioStatus(); }
    BatteryFactGroupListModel *batteries() const { return _telemetryGroups->batteries(); }
    EscStatusFactGroupListModel *escs() const { return _telemetryGroups->escs(); }

    // ---- state ----
    bool armed() const { return _armed; }
    uint8_t baseMode() const { return _base_mode; }
    uint32_t customMode() const { return _custom_mode; }
    uint32_t effectiveCustomMode() const { return _currentModeSeen ? _intendedCustomMode : _custom_mode; }
    QString flightMode() const;
    QGeoCoordinate coordinate() const { return _coordinate; }
    QGeoCoordinate homePosition() const { return _homePosition; }
    bool underway() const { return _underway; }
    bool airborne() const { return _airborne; }
    bool landing() const { return _landing; }
    bool vtolInFwdFlight() const { return _vtolInFwdFlight; }
    bool readyToFlyAvailable() const { return _readyToFlyAvailable; }
    bool readyToFly() const { return _readyToFly; }
    bool allSensorsHealthy() const { return _allSensorsHealthy; }
    int sensorsPresentBits() const { return _onboardControlSensorsPresent; }
    int sensorsEnabledBits() const { return _onboardControlSensorsEnabled; }
    int sensorsHealthBits() const { return _onboardControlSensorsHealth; }
    int sensorsUnhealthyBits() const { return _onboardControlSensorsUnhealthy; }
    bool capabilitiesKnown() const { return _capabilityBitsKnown; }
    quint64 capabilityBits() const { return _capabilityBits; }
    uint messagesReceived() const { return _messagesReceived; }
    uint messagesSent() const { return _messagesSent.load(); }
    uint messagesLost() const { return _messagesLost; }
    QList<int> servoOutputs() const { return _servoOutputs; }
    double defaultCruiseSpeed() const { return _defaultCruiseSpeed; }
    double defaultHoverSpeed() const { return _defaultHoverSpeed; }
    int motorCount() const;
    bool firstControlStatusReceived() const { return _firstControlStatusReceived; }
    uint8_t sysidInControl() const { return _sysid_in_control; }
    bool gcsControlStatusFlagsSystemManager() const { return _gcsControlStatusFlags_SystemManager; }
    bool gcsControlStatusFlagsTakeoverAllowed() const { return _gcsControlStatusFlags_TakeoverAllowed; }
    bool sendControlRequestAllowed() const { return _sendControlRequestAllowed; }
    quint64 mavlinkSentCount() const { return _mavlinkSentCount; }
    quint64 mavlinkReceivedCount() const { return _mavlinkReceivedCount; }
    quint64 mavlinkLossCount() const { return _mavlinkLossCount; }
    float mavlinkLossPercent() const { return _mavlinkLossPercent; }
    QMap<uint8_t, uint8_t> batteryChargeStates() const { return _lowestBatteryChargeStateAnnouncedMap; }

    /// Any thread: runs the firmware plugin's outgoing hook and writes the message to the link.
    /// False (and nothing sent) when the link is not connected.
    bool sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message);

    // ---- commands (forwarders to the command queue) ----
    void sendCommandLong(int compId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f, float param3 = 0.0f,
                         float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f, float param7 = 0.0f);
    void sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, bool showError, float param1, float param2, float param3,
                        float param4, double param5, double param6, float param7);
    void sendCommandWithFallback(const std::function<void()> &fallback, bool commandInt, int compId, MAV_CMD command, bool showError,
                                 float param1, float param2, float param3, float param4, double param5, double param6, float param7);
    void sendCommandLongWithHandler(const MavCmdAckHandlerInfo_s *ackHandlerInfo, int compId, MAV_CMD command, float param1 = 0.0f,
                                    float param2 = 0.0f, float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f,
                                    float param6 = 0.0f, float param7 = 0.0f);
    void sendCommandIntWithHandler(const MavCmdAckHandlerInfo_s *ackHandlerInfo, int compId, MAV_CMD command, MAV_FRAME frame,
                                   float param1 = 0.0f, float param2 = 0.0f, float param3 = 0.0f, float param4 = 0.0f,
                                   double param5 = 0.0, double param6 = 0.0, float param7 = 0.0f);
    /// From QML: parameters as doubles, trailing ones may be left out.
    Q_INVOKABLE void sendCommand(int compId, int command, bool showError, double param1 = 0.0, double param2 = 0.0, double param3 = 0.0,
                                 double param4 = 0.0, double param5 = 0.0, double param6 = 0.0, double param7 = 0.0);
    bool isMavCommandPending(int targetCompId, MAV_CMD command) const;

    /// Asks the vehicle to arm or disarm; the armed state follows the vehicle's reports.
    void sendArmRequest(bool arm, bool showError);
    void setArmedShowError(bool armed) { sendArmRequest(armed, true); }
    /// Drops every link and ends the vehicle.
    Q_INVOKABLE void closeVehicle();

    // ---- offline-editing vehicle ----
    void trackFirmwareVehicleTypeChanges();
    void stopTrackingFirmwareVehicleTypeChanges();

    // ---- used by the vehicle's own managers and by tests ----
    void _applyArmedState(bool armed);
    void _setCapabilities(uint64_t capabilityBits);
    void _setHomePosition(const QGeoCoordinate &homeCoord);
    void _stopCommandProcessing();
    /// "Vehicle %1 " while more than one vehicle exists, else empty (spoken prefixes).
    QString _vehicleIdSpeech() const;

signals:
    void mavlinkMessageReceived(const mavlink_message_t &message);
    void mavCommandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);
    void firmwareTypeChanged();
    void vehicleTypeChanged();
    void capabilitiesKnownChanged(bool capabilitiesKnown);
    void capabilityBitsChanged(quint64 capabilityBits);
    void defaultCruiseSpeedChanged(double cruiseSpeed);
    void defaultHoverSpeedChanged(double hoverSpeed);
    void armedChanged(bool armed);
    void messagesSentChanged();
    void messagesReceivedChanged();
    void messagesLostChanged();
    void mavlinkStatusChanged();
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void homePositionChanged(const QGeoCoordinate &homePosition);
    void flightModeChanged(const QString &flightMode);
    void effectiveCustomModeChanged();
    void sensorsPresentBitsChanged(int sensorsPresentBits);
    void sensorsEnabledBitsChanged(int sensorsEnabledBits);
    void sensorsHealthBitsChanged(int sensorsHealthBits);
    void sensorsUnhealthyBitsChanged(int sensorsUnhealthyBits);
    void requiresGpsFixChanged();
    void readyToFlyAvailableChanged(bool readyToFlyAvailable);
    void readyToFlyChanged(bool readyToFly);
    void allSensorsHealthyChanged(bool allSensorsHealthy);
    void servoOutputsChanged(const QList<int> &servoOutputs);
    void rcChannelsRawChanged(const QList<int> &channelValues);
    void rcChannelsClampedChanged(const QList<int> &channelValues);
    void logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t last_log_num);
    void logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data);
    void mavlinkSerialControl(uint8_t device, uint8_t flags, uint16_t timeout, uint32_t baudrate, const QByteArray &data);
    void requestOperatorControlReceived(int sysIdRequestingControl, int allowTakeover, int requestTimeoutSecs);
    void gcsControlStatusChanged();
    void sendControlRequestAllowedChanged(bool sendControlRequestAllowed);
    void underwayChanged(bool underway);
    void airborneChanged(bool airborne);
    void landingChanged(bool landing);
    void vtolInFwdFlightChanged(bool vtolInFwdFlight);
    void inFwdFlightChanged();
    void toolIndicatorsChanged();
    void flightModesChanged();
    void textMessageReceived(uint sysid, int componentid, int severity, const QString &text, const QString &description);

private slots:
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &received);
    void _mavlinkMessageStatus(uint sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent);
    void _offlineFirmwareTypeSettingChanged(const QVariant &value);
    void _offlineVehicleTypeSettingChanged(const QVariant &value);
    void _offlineCruiseSpeedSettingChanged(const QVariant &value);
    void _offlineHoverSpeedSettingChanged(const QVariant &value);
    void _updateFlightTime();

private:
    void _commonInit(LinkInterface *link);
    void _readDefaultSpeeds();
    void _applySubVideoRule();
    void _setUnderway(bool underway);
    void _setLanding(bool landing);
    void _updateAirborne();
    void _updateFlightModeAndEmit(const QString &oldText, uint32_t oldEffectiveCustomMode);

    bool _passesTargetFilter(const mavlink_message_t &message) const;
    bool _armingRequireParamIsZero() const;
    void _handleHeartbeat(const mavlink_message_t &message);
    void _handleSysStatus(const mavlink_message_t &message);
    void _handlePing(LinkInterface *link, const mavlink_message_t &message);
    void _handleGpsRawInt(const mavlink_message_t &message);
    void _handleGlobalPositionInt(const mavlink_message_t &message);
    void _handleServoOutputRaw(const mavlink_message_t &message);
    void _handleRCChannels(const mavlink_message_t &message);
    void _handleCommandLong(const mavlink_message_t &message);
    void _handleCommandAck(const mavlink_message_t &message);
    void _handleLogEntry(const mavlink_message_t &message);
    void _handleLogData(const mavlink_message_t &message);
    void _handleSerialControl(const mavlink_message_t &message);
    void _handleBatteryStatus(const mavlink_message_t &message);
    void _handleHighLatency(const mavlink_message_t &message);
    void _handleHighLatency2(const mavlink_message_t &message);
    void _handleHomePosition(const mavlink_message_t &message);
    void _handleExtendedSysState(const mavlink_message_t &message);
    void _handleCurrentMode(const mavlink_message_t &message);
    void _handleControlStatus(const mavlink_message_t &message);

    // identity
    uint _id = 0;
    int _defaultComponentId = MAV_COMP_ID_ALL;
    bool _offlineEditingVehicle = false;
    int _firmwareType = MAV_AUTOPILOT_GENERIC;
    int _vehicleType = MAV_TYPE_GENERIC;
    FirmwarePlugin *_firmwarePlugin = nullptr;
    QPointer<FirmwarePluginInstanceData> _firmwarePluginInstanceData;

    // managers
    MavCommandQueue *_mavCommandQueue = nullptr;
    RequestMessageCoordinator *_requestMessageCoordinator = nullptr;
    VehicleLinkManager *_vehicleLinkManager = nullptr;
    VehicleSupports *_vehicleSupports = nullptr;
    std::unique_ptr<VehicleTelemetryGroups> _telemetryGroups;
    TrajectoryPoints *_trajectoryPoints = nullptr;
    RemoteIDManager *_remoteIDManager = nullptr;
    MAVLinkLogManager *_mavlinkLogManager = nullptr;
    Autotune *_autotune = nullptr;
    VehicleStatusTexts *_statusTexts = nullptr;
    VehicleReadiness *_readiness = nullptr;
    VehicleCsvLogger *_csvLogger = nullptr;
    VehicleDerivedTelemetry *_derivedTelemetry = nullptr;
    QGeoCoordinate _armedPosition;

    // state
    QGeoCoordinate _coordinate;
    QGeoCoordinate _homePosition;
    bool _globalPositionIntMessageAvailable = false;
    double _defaultCruiseSpeed = 0.0;
    double _defaultHoverSpeed = 0.0;
    bool _capabilityBitsKnown = false;
    uint64_t _capabilityBits = 0;
    int _onboardControlSensorsPresent = 0;
    int _onboardControlSensorsEnabled = 0;
    int _onboardControlSensorsHealth = 0;
    int _onboardControlSensorsUnhealthy = 0;
    bool _readyToFlyAvailable = false;
    bool _readyToFly = false;
    bool _allSensorsHealthy = false;
    bool _armed = false;
    uint8_t _base_mode = 0;
    uint32_t _custom_mode = 0;
    uint32_t _intendedCustomMode = 0;
    bool _currentModeSeen = false;
    bool _underway = false;
    bool _airborne = false;
    bool _landing = false;
    bool _vtolInFwdFlight = false;
    uint32_t _messagesReceived = 0;
    std::atomic<uint32_t> _messagesSent{0};
    std::atomic<bool> _messagesSentNotifyPending{false};
    uint32_t _messagesLost = 0;
    bool _messageSeqStarted = false;
    uint8_t _compID = 0;
    uint8_t _messageSeq = 0;
    quint64 _mavlinkSentCount = 0;
    quint64 _mavlinkReceivedCount = 0;
    quint64 _mavlinkLossCount = 0;
    float _mavlinkLossPercent = 0.0f;
    QList<int> _servoOutputs;
    QMap<uint8_t, uint8_t> _lowestBatteryChargeStateAnnouncedMap;
    uint8_t _sysid_in_control = 0;
    uint8_t _gcsControlStatusFlags = 0;
    bool _gcsControlStatusFlags_SystemManager = false;
    bool _gcsControlStatusFlags_TakeoverAllowed = false;
    bool _firstControlStatusReceived = false;
    bool _sendControlRequestAllowed = true;

    QTimer _flightTimeUpdater;
    QElapsedTimer _flightTimer;
    QList<QMetaObject::Connection> _offlineSettingsConnections;
};
