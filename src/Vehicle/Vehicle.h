#pragma once

// The station's model of one MAVLink system: its identity, the firmware plugin chosen for it,
// its command queue, message requests and link supervision, its telemetry facts and the state
// its message handlers keep. MultiVehicleManager creates one live vehicle per system id from
// its first autopilot heartbeat; one more vehicle, the offline-editing vehicle, lives without
// links so that plans can be edited with no vehicle connected.
//
// The messages of MAVLinkProtocol::messageReceived reach a live vehicle through
// VehicleMessageRouter, which asks only the vehicles of the sender's system id (and every
// vehicle for a radio's RADIO_STATUS or sender id 0); _mavlinkMessageReceived keeps the
// vehicle's own messages, hands them to its managers and fact groups in a fixed order, runs
// the handler of the message id and finally re-emits them as mavlinkMessageReceived.
// Everything the vehicle sends leaves through sendMessageOnLinkThreadSafe.

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "FactGroupMessageRoutes.h"
#include "FirmwarePlugin.h"
#include "VehicleFactGroup.h"
#include "VehicleTelemetryGroups.h"
#include "VehicleMessageWatchers.h"
#include "SignalListeners.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class ComponentInformationManager;
class Actuators;
class FTPManager;
class FactGroup;
class InitialConnectStateMachine;
class MavCommandQueue;
class MessageIntervalManager;
class PlanManager;
class MissionManager;
class GeoFenceManager;
class RallyPointManager;
class ParameterManager;
class QmlObjectListModel;
class RequestMessageCoordinator;
class StandardModes;
class TerrainProtocolHandler;
class TerrainQueryCoordinator;
class TrajectoryPoints;
class VehicleCameraTriggerPoints;
class RemoteIDManager;
class MAVLinkLogManager;
class Autotune;
class VehicleStatusTexts;
class VehicleReadiness;
class VehicleSetupStatus;
class VehicleObjectAvoidance;
class VehicleCsvLogger;
class VehicleDerivedTelemetry;
class VehicleLinkManager;
class VehicleSigningController;
class VehicleSupports;
class MAVLinkEventManager;
class HealthAndArmingCheckReport;
class MOXMapCircle;
class ImageProtocolManager;
class QImage;
class MAVLinkStreamConfig;
Q_MOC_INCLUDE("VehicleSetupStatus.h")
Q_MOC_INCLUDE("Actuators.h")
class SysStatusSensorInfo;
Q_MOC_INCLUDE("MOXMapCircle.h")
Q_MOC_INCLUDE("SysStatusSensorInfo.h")

MOX_DECLARE_LOGGING_CATEGORY(VehicleLog)

Q_MOC_INCLUDE("VehicleLinkManager.h")
Q_MOC_INCLUDE("VehicleSupports.h")
Q_MOC_INCLUDE("ParameterManager.h")
Q_MOC_INCLUDE("VehicleReadiness.h")
Q_MOC_INCLUDE("HealthAndArmingCheckReport.h")
Q_MOC_INCLUDE("VehicleObjectAvoidance.h")
Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("RadioStatusFactGroup.h")
Q_MOC_INCLUDE("TrajectoryPoints.h")
Q_MOC_INCLUDE("RemoteIDManager.h")
Q_MOC_INCLUDE("MAVLinkLogManager.h")
Q_MOC_INCLUDE("Autotune.h")
Q_MOC_INCLUDE("VehicleSigningController.h")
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
    Q_PROPERTY(PIDTuningTelemetryMode pidTuningTelemetryMode READ pidTuningTelemetryMode NOTIFY pidTuningTelemetryModeChanged)
    Q_PROPERTY(QObject *cameraManager READ cameraManager NOTIFY cameraManagerChanged)
    Q_PROPERTY(QObject *gimbalController READ gimbalController CONSTANT)
    Q_PROPERTY(Actuators *actuators READ actuators NOTIFY actuatorsChanged)
    Q_PROPERTY(bool isOfflineEditingVehicle READ isOfflineEditingVehicle CONSTANT)
    Q_PROPERTY(bool armed READ armed WRITE setArmedShowError NOTIFY armedChanged)
    Q_PROPERTY(QString flightMode READ flightMode WRITE setFlightMode NOTIFY flightModeChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY displayedCoordinateChanged)
    /// The displayed position is a valid coordinate: announced with it, only when it turns valid
    /// or invalid (a marker that asks only whether to show itself runs nothing per position).
    Q_PROPERTY(bool coordinateValid READ coordinateValid NOTIFY coordinateValidChanged)
    Q_PROPERTY(QGeoCoordinate homePosition READ homePosition NOTIFY homePositionChanged)
    Q_PROPERTY(bool underway READ underway NOTIFY underwayChanged)
    Q_PROPERTY(bool airborne READ airborne NOTIFY airborneChanged)
    Q_PROPERTY(bool landing READ landing NOTIFY landingChanged)
    Q_PROPERTY(bool vtolInFwdFlight READ vtolInFwdFlight WRITE setVtolInFwdFlight NOTIFY vtolInFwdFlightChanged)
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
    Q_PROPERTY(uint8_t gcsMain READ sysidInControl NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool gcsControlStatusFlags_SystemManager READ gcsControlStatusFlagsSystemManager NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool gcsControlStatusFlags_TakeoverAllowed READ gcsControlStatusFlagsTakeoverAllowed NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(int operatorControlTakeoverTimeoutMsecs READ operatorControlTakeoverTimeoutMsecs CONSTANT)
    Q_PROPERTY(int requestOperatorControlRemainingMsecs READ requestOperatorControlRemainingMsecs NOTIFY sendControlRequestAllowedChanged)
    Q_PROPERTY(qulonglong mavlinkSentCount READ mavlinkSentCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(qulonglong mavlinkReceivedCount READ mavlinkReceivedCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(qulonglong mavlinkLossCount READ mavlinkLossCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(float mavlinkLossPercent READ mavlinkLossPercent NOTIFY mavlinkStatusChanged)

    // identity and firmware
    Q_PROPERTY(bool px4Firmware READ px4Firmware NOTIFY firmwareTypeChanged)
    Q_PROPERTY(bool apmFirmware READ apmFirmware NOTIFY firmwareTypeChanged)
    Q_PROPERTY(bool genericFirmware READ genericFirmware CONSTANT)
    Q_PROPERTY(bool soloFirmware READ soloFirmware WRITE setSoloFirmware NOTIFY soloFirmwareChanged)
    Q_PROPERTY(QString firmwareTypeString READ firmwareTypeString NOTIFY firmwareTypeChanged)
    Q_PROPERTY(QString vehicleTypeString READ vehicleTypeString NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool airship READ airship NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool fixedWing READ fixedWing NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool multiRotor READ multiRotor NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool vtol READ vtol NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool rover READ rover NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool sub READ sub NOTIFY vehicleTypeChanged)
    Q_PROPERTY(int firmwareMajorVersion READ firmwareMajorVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareMinorVersion READ firmwareMinorVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwarePatchVersion READ firmwarePatchVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareVersionType READ firmwareVersionType NOTIFY firmwareVersionChanged)
    Q_PROPERTY(QString firmwareVersionTypeString READ firmwareVersionTypeString NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareCustomMajorVersion READ firmwareCustomMajorVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(int firmwareCustomMinorVersion READ firmwareCustomMinorVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(int firmwareCustomPatchVersion READ firmwareCustomPatchVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(QString gitHash READ gitHash NOTIFY gitHashChanged)
    Q_PROPERTY(qulonglong vehicleUID READ vehicleUID NOTIFY vehicleUIDChanged)
    Q_PROPERTY(QString vehicleUIDStr READ vehicleUIDStr NOTIFY vehicleUIDChanged)
    Q_PROPERTY(QString newStableFirmwareVersion READ newStableFirmwareVersion WRITE setNewStableFirmwareVersion NOTIFY newStableFirmwareVersionChanged)
    Q_PROPERTY(bool newStableFirmwareVersionAcknowledged READ newStableFirmwareVersionAcknowledgedFlag NOTIFY newStableFirmwareVersionChanged)
    Q_PROPERTY(QString hobbsMeter READ hobbsMeter NOTIFY hobbsMeterChanged)
    Q_PROPERTY(QString vehicleImageOpaque READ vehicleImageOpaque CONSTANT)
    Q_PROPERTY(QString vehicleImageOutline READ vehicleImageOutline CONSTANT)
    Q_PROPERTY(QVariantList toolIndicators READ toolIndicators NOTIFY toolIndicatorsChanged)
    Q_PROPERTY(bool usingHighLatencyLink READ usingHighLatencyLink NOTIFY usingHighLatencyLinkChanged)

    // position and flight state
    Q_PROPERTY(QGeoCoordinate armedPosition READ armedPosition NOTIFY armedPositionChanged)
    Q_PROPERTY(float latitude READ latitude NOTIFY displayedCoordinateChanged)
    Q_PROPERTY(float longitude READ longitude NOTIFY displayedCoordinateChanged)
    Q_PROPERTY(QStringList flightModes READ flightModes NOTIFY flightModesChanged)
    Q_PROPERTY(bool flightModeSetAvailable READ flightModeSetAvailable CONSTANT)
    Q_PROPERTY(QString missionFlightMode READ missionFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString pauseFlightMode READ pauseFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString rtlFlightMode READ rtlFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString smartRTLFlightMode READ smartRTLFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString landFlightMode READ landFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString takeControlFlightMode READ takeControlFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString followFlightMode READ followFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString motorDetectionFlightMode READ motorDetectionFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString stabilizedFlightMode READ stabilizedFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(QString gotoFlightMode READ gotoFlightMode NOTIFY flightModesChanged)
    Q_PROPERTY(bool guidedMode READ guidedMode WRITE setGuidedMode NOTIFY guidedModeChanged)
    Q_PROPERTY(bool autoDisarm READ autoDisarm NOTIFY autoDisarmChanged)
    Q_PROPERTY(bool inFwdFlight READ inFwdFlight NOTIFY inFwdFlightChanged)
    Q_PROPERTY(bool orbitActive READ orbitActive NOTIFY orbitActiveChanged)
    // The orbit the vehicle reports flying (ORBIT_EXECUTION_STATUS): centre, radius, direction.
    Q_PROPERTY(MOXMapCircle *orbitMapCircle READ orbitMapCircle CONSTANT)
    Q_PROPERTY(bool isROIEnabled READ isROIEnabled NOTIFY isROIEnabledChanged)
    Q_PROPERTY(double roiRelativeAltitudeMeters READ roiRelativeAltitudeMeters NOTIFY roiRelativeAltitudeMetersChanged)
    Q_PROPERTY(bool haveMRSpeedLimits READ haveMRSpeedLimits NOTIFY haveMRSpeedLimChanged)
    Q_PROPERTY(bool haveFWSpeedLimits READ haveFWSpeedLimits NOTIFY haveFWSpeedLimChanged)
    Q_PROPERTY(bool hasGripper READ hasGripper NOTIFY hasGripperChanged)

    // health, readiness and set-up
    Q_PROPERTY(QString prearmError READ prearmError WRITE setPrearmError NOTIFY prearmErrorChanged)
    Q_PROPERTY(bool requiresGpsFix READ requiresGpsFix NOTIFY requiresGpsFixChanged)
    Q_PROPERTY(bool rebootRequired READ rebootRequired WRITE setRebootRequired NOTIFY rebootRequiredChanged)
    Q_PROPERTY(CheckList checkListState READ checkListState WRITE setCheckListState NOTIFY checkListStateChanged)
    Q_PROPERTY(bool coaxialMotors READ coaxialMotors CONSTANT)
    Q_PROPERTY(bool xConfigMotors READ xConfigMotors CONSTANT)
    Q_PROPERTY(bool initialConnectComplete READ isInitialConnectComplete NOTIFY initialConnectComplete)
    Q_PROPERTY(bool initialPlanRequestComplete READ initialPlanRequestComplete NOTIFY initialPlanRequestCompleteChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)

    // owned objects
    Q_PROPERTY(ParameterManager *parameterManager READ parameterManager CONSTANT)
    Q_PROPERTY(VehicleReadiness *readiness READ readiness CONSTANT)
    /// The setup plug-in (null for the offline-editing vehicle).
    Q_PROPERTY(QObject *autopilotPlugin READ autopilotPlugin CONSTANT)
    /// The health and arming checks the vehicle reports as events (null for the offline-editing vehicle).
    Q_PROPERTY(HealthAndArmingCheckReport *healthAndArmingCheckReport READ healthAndArmingCheckReport CONSTANT)
    Q_PROPERTY(VehicleObjectAvoidance *objectAvoidance READ objectAvoidance CONSTANT)
    Q_PROPERTY(QStringList telemetryFactGroupNames READ factGroupNames NOTIFY factGroupNamesChanged)
    Q_PROPERTY(VehicleGPSFactGroup *gps READ gpsFactGroup CONSTANT)
    Q_PROPERTY(VehicleGPSFactGroup *gps2 READ gps2FactGroup CONSTANT)
    Q_PROPERTY(VehicleWindFactGroup *wind READ windFactGroup CONSTANT)
    Q_PROPERTY(VehicleVibrationFactGroup *vibration READ vibrationFactGroup CONSTANT)
    Q_PROPERTY(VehicleTemperatureFactGroup *temperature READ temperatureFactGroup CONSTANT)
    Q_PROPERTY(VehicleClockFactGroup *clock READ clockFactGroup CONSTANT)
    Q_PROPERTY(VehicleSetpointFactGroup *setpoint READ setpointFactGroup CONSTANT)
    Q_PROPERTY(VehicleDistanceSensorFactGroup *distanceSensor READ distanceSensorFactGroup CONSTANT)
    Q_PROPERTY(VehicleDistanceSensorFactGroup *distanceSensors READ distanceSensorFactGroup CONSTANT)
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
    /// Where the camera took pictures since arming (MOXQGeoCoordinate objects).
    Q_PROPERTY(QmlObjectListModel *cameraTriggerPoints READ cameraTriggerPoints CONSTANT)
    Q_PROPERTY(RemoteIDManager *remoteIDManager READ remoteIDManager CONSTANT)
    Q_PROPERTY(MAVLinkLogManager *mavlinkLogManager READ mavlinkLogManager CONSTANT)
    Q_PROPERTY(Autotune *autotune READ autotune CONSTANT)
    Q_PROPERTY(VehicleSigningController *signingController READ signingController CONSTANT)
    Q_PROPERTY(VehicleStatusTexts *statusTexts READ statusTexts CONSTANT)
    // The vehicle's message list (its status texts and events), newest first, with unread counts.
    Q_PROPERTY(int unreadCriticalMessageCount READ unreadCriticalMessageCount NOTIFY unreadCriticalMessageCountChanged)
    Q_PROPERTY(int unreadWarningMessageCount READ unreadWarningMessageCount NOTIFY unreadWarningMessageCountChanged)
    Q_PROPERTY(int unreadMessageCount READ unreadMessageCount NOTIFY unreadMessageCountChanged)
    Q_PROPERTY(bool hasUnreadMessages READ hasUnreadMessages NOTIFY hasUnreadMessagesChanged)
    Q_PROPERTY(QString formattedMessages READ formattedMessages NOTIFY formattedMessagesChanged)
    Q_PROPERTY(BatteryFactGroupListModel *batteries READ batteries CONSTANT)
    Q_PROPERTY(EscStatusFactGroupListModel *escs READ escs CONSTANT)
    /// The sensors of the last SYS_STATUS as parallel name and state lists (Error, Normal, Disabled).
    Q_PROPERTY(SysStatusSensorInfo *sysStatusSensorInfo READ sysStatusSensorInfo CONSTANT)
    /// Counts the images received over the image transmission protocol; QML shows the latest as
    /// "image://MOXImages/<id>/<flowImageIndex>". 0 until the first image.
    Q_PROPERTY(uint flowImageIndex READ flowImageIndex NOTIFY flowImageIndexChanged)
    /// The known cameras (CameraMetaData pointers, never changed) for survey planning; empty without a camera manager.
    Q_PROPERTY(QVariantList staticCameraList READ staticCameraList CONSTANT)

public:
    enum CheckList {
        CheckListNotSetup = 0,
        CheckListPassed = 1,
        CheckListFailed = 2,
    };
    Q_ENUM(CheckList)

    enum PIDTuningTelemetryMode {
        ModeDisabled = 0,
        ModeRateAndAttitude = 1,
        ModeVelocityAndPosition = 2,
        ModeAltitudeAndAirspeed = 3,
    };
    Q_ENUM(PIDTuningTelemetryMode)

    static constexpr int operatorControlTakeoverTimeoutMs = 10000;
    static constexpr int sendMessageMultipleIntervalMs = 500;
    static constexpr int sendMessageMultipleRetries = 5;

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
    TerrainQueryCoordinator *terrainQueryCoordinator() const { return _terrainQueryCoordinator; }
    /// Null for the offline-editing vehicle.
    TerrainProtocolHandler *terrainProtocolHandler() const { return _terrainProtocolHandler; }
    MavCommandQueue *mavCommandQueue() const { return _mavCommandQueue; }
    RequestMessageCoordinator *requestMessageCoordinator() const { return _requestMessageCoordinator; }
    VehicleSupports *supports() const { return _vehicleSupports; }
    VehicleFactGroup *vehicleFactGroup() { return this; }
    MessageIntervalManager *messageIntervalManager() const { return _messageIntervalManager; }
    StandardModes *standardModes() const { return _standardModes; }
    InitialConnectStateMachine *initialConnectStateMachine() const { return _initialConnectStateMachine; }
    ParameterManager *parameterManager() const { return _parameterManager; }
    /// The vehicle's MAVLink FTP client (one operation at a time).
    FTPManager *ftpManager() const { return _ftpManager; }
    /// The vehicle's component metadata records and their download.
    ComponentInformationManager *compInfoManager() const { return _componentInformationManager; }
    /// The plan managers of the vehicle: mission, geofence and rally points.
    MissionManager *missionManager() const { return _missionManager; }
    GeoFenceManager *geoFenceManager() const { return _geoFenceManager; }
    RallyPointManager *rallyPointManager() const { return _rallyPointManager; }
    VehicleSigningController *signingController() const { return _signingController; }

    /// Registration point of telemetry fact groups: adds the group as a child group of the vehicle
    /// under name (the persisted group name) and makes it receive the vehicle's messages.
    void registerTelemetryFactGroup(const QString &name, FactGroup *group);
    /// Hook of message consumers that are not fact groups (battery and ESC list models, ...):
    /// called with every message of the vehicle, after the fact groups and before the vehicle's own
    /// handlers.
    using MessageConsumer = std::function<void(Vehicle *vehicle, const mavlink_message_t &message)>;
    void addMessageConsumer(const MessageConsumer &consumer) { _messageConsumers.append(consumer); }
    /// Watchers of a few message ids (VehicleMessageWatchers): handed the vehicle's messages of
    /// those ids, after its own handlers and just before mavlinkMessageReceived is emitted, until
    /// `context` is destroyed or the handle is passed to unwatchMessages. Prefer this to a
    /// connection to mavlinkMessageReceived for anything that lives as long as the vehicle.
    int watchMessages(QObject *context, std::initializer_list<uint32_t> messageIds, VehicleMessageWatchers::Handler handler)
    {
        return _messageWatchers.watch(context, messageIds, std::move(handler));
    }
    void unwatchMessages(int handle) { _messageWatchers.unwatch(handle); }
    void unwatchMessages(const QObject *context) { _messageWatchers.unwatch(context); }

    TrajectoryPoints *trajectoryPoints() const { return _trajectoryPoints; }
    QmlObjectListModel *cameraTriggerPoints() const;
    RemoteIDManager *remoteIDManager() const { return _remoteIDManager; }
    MAVLinkLogManager *mavlinkLogManager() const { return _mavlinkLogManager; }
    Autotune *autotune() const { return _autotune; }
    /// Null on the offline-editing vehicle.
    VehicleReadiness *readiness() const { return _readiness; }
    /// Null on the offline-editing vehicle. AutoPilotPlugin::forVehicle() gives the setup plug-in itself.
    VehicleSetupStatus *autopilotPlugin() const { return _autopilotPlugin; }
    HealthAndArmingCheckReport *healthAndArmingCheckReport() const;
    MAVLinkEventManager *eventManager() const { return _eventManager; }
    /// A component's events metadata file arrived (component information): its events and
    /// checks are read with it from now on.
    void setEventsMetadata(uint8_t componentId, const QString &metadataFile);
    /// The obstacle picture from OBSTACLE_DISTANCE.
    VehicleObjectAvoidance *objectAvoidance() const { return _objectAvoidance; }
    /// Null on the offline-editing vehicle.
    VehicleCsvLogger *csvLogger() const { return _csvLogger; }
    VehicleDerivedTelemetry *derivedTelemetry() const { return _derivedTelemetry; }
    VehicleStatusTexts *statusTexts() const { return _statusTexts; }
    SysStatusSensorInfo *sysStatusSensorInfo() const { return _sysStatusSensorInfo; }
    ImageProtocolManager *imageProtocolManager() const { return _imageProtocolManager; }
    /// The vehicle's cameras (made by the firmware plugin; the simulated camera while none is found).
    /// MOXCameraManager::forVehicle() gives the manager itself.
    QObject *cameraManager() const { return _cameraManager; }
    /// The vehicle's gimbals over the gimbal manager protocol; GimbalController::forVehicle() gives the
    /// controller itself.
    QObject *gimbalController() const { return _gimbalController; }
    /// The actuator model built from the actuator metadata the vehicle publishes; null without it.
    Actuators *actuators() const { return _actuators; }
    /// Made by the component information once the vehicle's actuator metadata has been fetched.
    void setActuators(Actuators *actuators);
    uint flowImageIndex() const;
    /// Raises the rates of the PID-tuning telemetry one request at a time.
    MAVLinkStreamConfig *mavlinkStreamConfig() const { return _mavlinkStreamConfig; }
    QVariantList staticCameraList() const;
    int unreadCriticalMessageCount() const;
    int unreadWarningMessageCount() const;
    int unreadMessageCount() const;
    bool hasUnreadMessages() const;
    QString formattedMessages() const;
    Q_INVOKABLE void clearMessages();
    Q_INVOKABLE void markMessagesRead();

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
    bool coordinateValid() const { return _displayedCoordinateValid; }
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
    int operatorControlTakeoverTimeoutMsecs() const { return operatorControlTakeoverTimeoutMs; }
    int requestOperatorControlRemainingMsecs() const;

    // ---- identity and firmware (QML interface) ----
    bool genericFirmware() const { return !px4Firmware() && !apmFirmware(); }
    bool soloFirmware() const { return _soloFirmware; }
    void setSoloFirmware(bool soloFirmware);
    QString firmwareTypeString() const;
    QString vehicleTypeString() const;
    int vehicleClass() const;
    bool airship() const;
    bool fixedWing() const;
    bool multiRotor() const;
    bool vtol() const;
    bool rover() const;
    bool sub() const;
    int firmwareMajorVersion() const { return _firmwareMajorVersion; }
    int firmwareMinorVersion() const { return _firmwareMinorVersion; }
    int firmwarePatchVersion() const { return _firmwarePatchVersion; }
    int firmwareVersionType() const { return _firmwareVersionType; }
    QString firmwareVersionTypeString() const;
    int firmwareCustomMajorVersion() const { return _firmwareCustomMajorVersion; }
    int firmwareCustomMinorVersion() const { return _firmwareCustomMinorVersion; }
    int firmwareCustomPatchVersion() const { return _firmwareCustomPatchVersion; }
    void setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion, int versionType = FIRMWARE_VERSION_TYPE_OFFICIAL);
    void setFirmwareCustomVersion(int majorVersion, int minorVersion, int patchVersion);
    QString gitHash() const { return _gitHash; }
    void setGitHash(const QString &gitHash);
    quint64 vehicleUID() const;
    QString vehicleUIDStr() const;
    void setVehicleUID(const QByteArray &uidBytes, uint16_t vendorId = 0, uint16_t productId = 0);
    uint16_t vendorId() const { return _vendorId; }
    /// Where the vehicle's general component metadata lives (COMPONENT_METADATA), with its CRC.
    QString componentMetadataUri() const { return _componentMetadataUri; }
    uint32_t componentMetadataCrc() const { return _componentMetadataCrc; }
    void setComponentMetadataUri(const QString &uri, uint32_t crc);
    uint16_t productId() const { return _productId; }
    QString newStableFirmwareVersion() const { return _newStableFirmwareVersion; }
    void setNewStableFirmwareVersion(const QString &version);
    bool newStableFirmwareVersionAcknowledgedFlag() const { return _newStableFirmwareVersionAcknowledged; }
    bool newStableFirmwareVersionAcknowledged() const;
    Q_INVOKABLE void acknowledgeNewStableFirmwareVersion();
    QString hobbsMeter() const;
    QString vehicleImageOpaque() const;
    QString vehicleImageOutline() const;
    QVariantList toolIndicators();
    bool usingHighLatencyLink() const;
    Q_INVOKABLE QVariant expandedToolbarIndicatorSource(const QString &indicatorName) const;
    Q_INVOKABLE QString vehicleClassInternalName() const;
    Q_INVOKABLE int versionCompare(const QString &compare) const;
    Q_INVOKABLE int versionCompare(int majorVersion, int minorVersion, int patchVersion) const;

    // ---- position and flight state ----
    QGeoCoordinate armedPosition() const { return _armedPosition; }
    void setArmedPosition(const QGeoCoordinate &position);
    float latitude() const { return static_cast<float>(_coordinate.latitude()); }
    float longitude() const { return static_cast<float>(_coordinate.longitude()); }
    bool inFwdFlight() const;
    bool orbitActive() const { return _orbitActive; }
    MOXMapCircle *orbitMapCircle();
    bool isROIEnabled() const { return _isROIEnabled; }
    double roiRelativeAltitudeMeters() const { return _roiRelativeAltitudeMeters; }
    bool haveMRSpeedLimits() const { return _haveMRSpeedLimits; }
    bool haveFWSpeedLimits() const { return _haveFWSpeedLimits; }
    bool hasGripper() const;
    bool autoDisarm() const;

    // ---- flight modes and streams ----
    QStringList flightModes() const;
    bool flightModeSetAvailable() const;
    QString missionFlightMode() const;
    QString pauseFlightMode() const;
    QString rtlFlightMode() const;
    QString smartRTLFlightMode() const;
    QString landFlightMode() const;
    QString takeControlFlightMode() const;
    QString followFlightMode() const;
    QString motorDetectionFlightMode() const;
    QString stabilizedFlightMode() const;
    QString gotoFlightMode() const;
    /// Asks the vehicle for the named mode: SET_MODE, or MAV_CMD_DO_SET_MODE when the firmware
    /// sets modes by command.
    void setFlightMode(const QString &flightMode);
    /// REQUEST_DATA_STREAM (start), sent five times round-robin with other repeated messages.
    void requestDataStream(MAV_DATA_STREAM stream, uint16_t rate, bool sendMultiple = true);
    /// Queues a message for repeated sending on the primary link (one per 500 ms tick).
    void sendMessageMultiple(const mavlink_message_t &message, int retries = sendMessageMultipleRetries);
    int sendMessageMultiplePending() const { return static_cast<int>(_sendMessageMultipleList.count()); }
    Q_INVOKABLE void setPIDTuningTelemetryMode(PIDTuningTelemetryMode mode);
    /// The tuning telemetry mode last asked for (ModeDisabled: the default message rates).
    PIDTuningTelemetryMode pidTuningTelemetryMode() const { return _pidTuningTelemetryMode; }
    /// Packs a message built by the station on the primary link's channel (sender: the station's
    /// system id, component 190; extended target: the vehicle id). False when there is no primary
    /// link (the debug line names the operation).
    using MessagePacker = std::function<void(uint8_t channel, uint32_t systemId, uint8_t componentId, mavlink_message_t *message)>;
    bool sendStationMessage(const char *operation, const MessagePacker &packer);

    // ---- guided actions ----
    bool guidedMode() const;
    void setGuidedMode(bool guidedMode);
    Q_INVOKABLE void guidedModeRTL(bool smartRTL);
    Q_INVOKABLE void guidedModeLand();
    Q_INVOKABLE void guidedModeTakeoff(double altitudeRelative);
    Q_INVOKABLE double minimumTakeoffAltitudeMeters();
    Q_INVOKABLE double maximumHorizontalSpeedMultirotorMetersSecond();
    Q_INVOKABLE double maximumEquivalentAirspeed();
    Q_INVOKABLE double minimumEquivalentAirspeed();
    Q_INVOKABLE bool guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius);
    Q_INVOKABLE bool guidedModeGotoLocation(const QGeoCoordinate &gotoCoord) { return guidedModeGotoLocation(gotoCoord, 0.0); }
    Q_INVOKABLE void guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle);
    Q_INVOKABLE void guidedModeChangeHeading(const QGeoCoordinate &headingCoord);
    Q_INVOKABLE void guidedModeChangeGroundSpeedMetersSecond(double groundspeed);
    Q_INVOKABLE void guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed);
    Q_INVOKABLE void guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude);
    Q_INVOKABLE bool guidedModeROI(const QGeoCoordinate &centerCoord, double relativeAltitudeMeters);
    Q_INVOKABLE void stopGuidedModeROI();
    Q_INVOKABLE void pauseVehicle();
    Q_INVOKABLE void emergencyStop();
    Q_INVOKABLE void abortLanding(double climbOutAltitude);
    Q_INVOKABLE void landingGearDeploy();
    Q_INVOKABLE void landingGearRetract();
    Q_INVOKABLE void startTakeoff();
    Q_INVOKABLE void startMission();
    Q_INVOKABLE void setCurrentMissionSequence(int seq);
    Q_INVOKABLE void setEstimatorOrigin(const QGeoCoordinate &centerCoord);
    void setEstimatorOrigin_SET_GPS_GLOBAL_ORIGIN(const QGeoCoordinate &centerCoord);
    Q_INVOKABLE void forceArm();
    Q_INVOKABLE void motorInterlock(bool enable);
    Q_INVOKABLE void triggerSimpleCamera();
    Q_INVOKABLE void doSetHome(const QGeoCoordinate &coord);

    // ---- manual control ----
    /// Any thread. MANUAL_CONTROL on the primary link (nothing on a high-latency link).
    void sendJoystickDataThreadSafe(float roll, float pitch, float yaw, float thrust, uint16_t buttons, uint16_t buttons2,
                                    float pitchExtension, float rollExtension, float aux1, float aux2, float aux3, float aux4,
                                    float aux5, float aux6);
    /// Any thread. RC_CHANNELS_OVERRIDE of channels 5 to 10, or one release once the override ends.
    void sendJoystickAuxRcOverrideThreadSafe(const std::array<uint16_t, 6> &auxValues, const std::array<bool, 6> &auxEnabled, bool active);
    Q_INVOKABLE void virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust);
    Q_INVOKABLE void sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID, double minValue,
                                    double maxValue);
    Q_INVOKABLE void clearAllParamMapRC();

    // ---- commands and maintenance ----
    Q_INVOKABLE void rebootVehicle();
    /// Loads a plan file and uploads it to this vehicle (mission, geofence, rally points) in the
    /// background (VehiclePlanSend.cpp); a file that does not load sends nothing.
    Q_INVOKABLE void sendPlan(const QString &planFile);
    void startCalibration(int calibrationType);
    void stopCalibration(bool showError);
    Q_INVOKABLE void motorTest(int motor, int percent, int timeoutSecs, bool showError);
    Q_INVOKABLE void flashBootloader();
    void sendRxPairCommand(int rxType, int rxSubType);
    void sendLoggingStop();
    Q_INVOKABLE void requestOperatorControl(bool allowOverride, int requestTimeoutSecs);
    Q_INVOKABLE void requestOperatorControl(bool allowOverride) { requestOperatorControl(allowOverride, 0); }
    Q_INVOKABLE void startTimerRevertAllowTakeover();
    Q_INVOKABLE void resetCounters();

    // ---- health, readiness and set-up ----
    /// Kept by the vehicle's status texts (which clear it 35 s after it was set).
    QString prearmError() const;
    void setPrearmError(const QString &prearmError);
    bool requiresGpsFix() const { return (_onboardControlSensorsPresent & MAV_SYS_STATUS_SENSOR_GPS) != 0; }
    bool rebootRequired() const { return _rebootRequired; }
    void setRebootRequired(bool rebootRequired);
    CheckList checkListState() const { return _checkListState; }
    void setCheckListState(CheckList checkListState);
    bool coaxialMotors();
    bool xConfigMotors();
    bool isInitialConnectComplete() const;
    bool initialPlanRequestComplete() const { return _initialPlanRequestComplete; }
    void setInitialPlanRequestComplete();
    double loadProgress() const { return _loadProgress; }

    /// Any thread: runs the firmware plugin's outgoing hook and writes the message to the link.
    /// False (and nothing sent) when the link is not connected.
    bool sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message);
    /// Any thread: counts frames the station sent this vehicle outside sendMessageOnLinkThreadSafe
    /// (the steps a link's reading thread sends for a transfer, counted as the manager takes them in).
    void countMessagesSentByLink(uint count);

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
    /// The offline vehicle's default component follows its parameter file.
    void setOfflineEditingDefaultComponentId(int defaultComponentId);
    /// Drops every link and ends the vehicle.
    Q_INVOKABLE void closeVehicle();

    // ---- offline-editing vehicle ----
    void trackFirmwareVehicleTypeChanges();
    void stopTrackingFirmwareVehicleTypeChanges();
    /// The offline-editing vehicle takes a firmware (MAV_AUTOPILOT) and vehicle type (MAV_TYPE),
    /// for example those of a loaded plan.
    void setOfflineEditingTypes(int firmwareType, int vehicleType);

    // ---- used by the vehicle's own managers and by tests ----
    void _applyArmedState(bool armed);
    void _setCapabilities(uint64_t capabilityBits);
    void _setHomePosition(const QGeoCoordinate &homeCoord);
    /// The firmware plugin reports from the autopilot heartbeat whether the vehicle is underway.
    void setUnderway(bool underway) { _setUnderway(underway); }
    void _stopCommandProcessing();
    /// Sends the station's time (SYSTEM_TIME) on the primary link.
    void _sendMOXTimeToVehicle();
    /// Test seam: whether new live vehicles start their initial-connect sequence (on by default).
    /// Tests of single protocols switch it off so that the sequence's requests stay out of their
    /// traffic.
    static void setInitialConnectEnabled(bool enabled);
    static bool initialConnectEnabled();
    /// Test seam: the interval of the repeated-message timer.
    void setSendMessageMultipleInterval(int intervalMs) { _sendMultipleTimer.setInterval(intervalMs); }
    /// "Vehicle %1 " while more than one vehicle exists, else empty (spoken prefixes).
    QString _vehicleIdSpeech() const;

signals:
    void pidTuningTelemetryModeChanged(Vehicle::PIDTuningTelemetryMode mode);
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
    /// The notification of the position properties (what QML sees): at most once per frame.
    void displayedCoordinateChanged();
    void coordinateValidChanged();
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
    void soloFirmwareChanged(bool soloFirmware);
    void firmwareVersionChanged();
    void firmwareCustomVersionChanged();
    void gitHashChanged(const QString &hash);
    void vehicleUIDChanged();
    void newStableFirmwareVersionChanged();
    void hobbsMeterChanged();
    void usingHighLatencyLinkChanged();
    void armedPositionChanged();
    void guidedModeChanged(bool guidedMode);
    void autoDisarmChanged();
    void orbitActiveChanged(bool orbitActive);
    void isROIEnabledChanged();
    void roiRelativeAltitudeMetersChanged();
    void roiCoordChanged(const QGeoCoordinate &centerCoord);
    void haveMRSpeedLimChanged();
    void haveFWSpeedLimChanged();
    void hasGripperChanged();
    void prearmErrorChanged(const QString &prearmError);
    void rebootRequiredChanged();
    void checkListStateChanged();
    void initialConnectComplete();
    void cameraManagerChanged();
    void actuatorsChanged();
    void initialPlanRequestCompleteChanged(bool initialPlanRequestComplete);
    void loadProgressChanged(float value);
    void sensorsParametersResetAck(bool success);
    void mavlinkMsgIntervalsChanged(uint8_t compid, uint16_t msgId, int32_t rate);
    void mavlinkLogData(Vehicle *vehicle, uint target_system, uint8_t target_component, uint16_t sequence, uint8_t first_message,
                        const QByteArray &data, bool acked);
    void longitudeChanged();
    void currentConfigChanged();
    void textMessageReceived(uint sysid, int componentid, int severity, const QString &text, const QString &description);
    void flowImageIndexChanged();
    void unreadCriticalMessageCountChanged();
    void unreadWarningMessageCountChanged();
    void unreadMessageCountChanged();
    void hasUnreadMessagesChanged();
    void formattedMessagesChanged();
    void newFormattedMessage(const QString &message);

    friend class VehicleMessageRouter;

private slots:
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &received);
    void _mavlinkMessageStatus(uint sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent);
    void _offlineFirmwareTypeSettingChanged(const QVariant &value);
    void _offlineVehicleTypeSettingChanged(const QVariant &value);
    void _offlineCruiseSpeedSettingChanged(const QVariant &value);
    void _offlineHoverSpeedSettingChanged(const QVariant &value);
    void _updateFlightTime();
    void _sendMessageMultipleNext();
    void _parametersReady(bool parametersReady);
    void _gotProgressUpdate(float progressValue);
    void _orbitTelemetryTimeout();

public slots:
    void setVtolInFwdFlight(bool vtolInFwdFlight);
    void sendGripperAction(int gripperAction);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void _commonInit(LinkInterface *link);
    void _readDefaultSpeeds();
    void _createOwnedMembers();
    void _applySubVideoRule();
    void _setUnderway(bool underway);
    void _setLanding(bool landing);
    void _updateAirborne();
    void _createEventManager();
    void _connectMessageList();
    QString _offeredRoleMode(QString (FirmwarePlugin::*role)() const) const;
    void _errorMessageReceived(const QString &message);
    void _updateFlightModeAndEmit(const QString &oldText, uint32_t oldEffectiveCustomMode);
    // The position changed: the vehicle's own followers, then coordinateChanged; QML hears
    // of it with the next frame.
    void _announceCoordinate();
    /// The position as QML sees it: coordinateValidChanged when it turns (in)valid, then
    /// displayedCoordinateChanged.
    void _announceDisplayedCoordinate();
    /// The message counters reach QML with the display's slow lane.
    void _noteCountersChanged();

    bool _passesTargetFilter(const mavlink_message_t &message) const;
    bool _armingRequireParamIsZero() const;
    // Looked up again after a parameter (re)load, a new parameter or a change of firmware.
    void _forgetArmingRequireParam();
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
    void _handleAvailableModesMonitor(const mavlink_message_t &message);
    void _handleOrbitExecutionStatus(const mavlink_message_t &message);
    void _sendSetMessageInterval(int messageId, int intervalUs);
    void _streamConfigCommandResult(int command, int failureCode);
    void _storeFlowImage(const QImage &image);
    void _handleMavlinkLoggingData(const mavlink_message_t &message, bool acked);
    void _ackMavlinkLogData(uint16_t sequence);
    void _commandAckReactions(const mavlink_command_ack_t &ack);
    bool _guidedGate(bool supported, const QString &message) const;
    static void _rebootCommandResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                            MavCmdResultFailureCode_t failureCode);
    static void _requestOperatorControlAckHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                  MavCmdResultFailureCode_t failureCode);
    void _connectAutoDisarm();

    // identity
    uint _id = 0;
    int _defaultComponentId = MAV_COMP_ID_ALL;
    bool _offlineEditingVehicle = false;
    int _firmwareType = MAV_AUTOPILOT_GENERIC;
    int _vehicleType = MAV_TYPE_GENERIC;
    FirmwarePlugin *_firmwarePlugin = nullptr;
    /// Read for every message, so a plain pointer (no guard block to reach); cleared when the
    /// data it points to is destroyed.
    FirmwarePluginInstanceData *_firmwarePluginInstanceData = nullptr;
    QMetaObject::Connection _firmwarePluginInstanceDataDestroyed;

    // managers
    MavCommandQueue *_mavCommandQueue = nullptr;
    RequestMessageCoordinator *_requestMessageCoordinator = nullptr;
    VehicleLinkManager *_vehicleLinkManager = nullptr;
    VehicleSupports *_vehicleSupports = nullptr;
    MessageIntervalManager *_messageIntervalManager = nullptr;
    StandardModes *_standardModes = nullptr;
    InitialConnectStateMachine *_initialConnectStateMachine = nullptr;
    ParameterManager *_parameterManager = nullptr;
    FTPManager *_ftpManager = nullptr;
    ComponentInformationManager *_componentInformationManager = nullptr;
    MissionManager *_missionManager = nullptr;
    GeoFenceManager *_geoFenceManager = nullptr;
    RallyPointManager *_rallyPointManager = nullptr;
    VehicleSigningController *_signingController = nullptr;
    MAVLinkEventManager *_eventManager = nullptr;
    VehicleReadiness *_readiness = nullptr;
    VehicleSetupStatus *_autopilotPlugin = nullptr;
    VehicleObjectAvoidance *_objectAvoidance = nullptr;
    QList<MessageConsumer> _messageConsumers;
    std::unique_ptr<VehicleTelemetryGroups> _telemetryGroups;
    // Which fact groups take which message ids.
    FactGroupMessageRoutes _factGroupRoutes;
    // Beside the routes, which every message reads as well.
    VehicleMessageWatchers _messageWatchers;
    // Whether mavlinkMessageReceived has a receiver: with none (the usual case), a message is
    // not emitted to nobody.
    SignalListeners _messageSignalListeners;
    static const QMetaMethod &_messageSignal()
    {
        static const QMetaMethod signal = QMetaMethod::fromSignal(&Vehicle::mavlinkMessageReceived);
        return signal;
    }
    TrajectoryPoints *_trajectoryPoints = nullptr;
    VehicleCameraTriggerPoints *_cameraTriggerPoints = nullptr;
    TerrainQueryCoordinator *_terrainQueryCoordinator = nullptr;
    TerrainProtocolHandler *_terrainProtocolHandler = nullptr;
    RemoteIDManager *_remoteIDManager = nullptr;
    MAVLinkLogManager *_mavlinkLogManager = nullptr;
    Autotune *_autotune = nullptr;
    VehicleStatusTexts *_statusTexts = nullptr;
    SysStatusSensorInfo *_sysStatusSensorInfo = nullptr;
    ImageProtocolManager *_imageProtocolManager = nullptr;
    QObject *_cameraManager = nullptr;
    QObject *_gimbalController = nullptr;
    Actuators *_actuators = nullptr;
    MAVLinkStreamConfig *_mavlinkStreamConfig = nullptr;
    VehicleCsvLogger *_csvLogger = nullptr;
    VehicleDerivedTelemetry *_derivedTelemetry = nullptr;
    QGeoCoordinate _armedPosition;

    // state
    QGeoCoordinate _coordinate;
    bool _countersPending = false;             ///< QML hears of the message counters with the slow lane
    bool _displayedCoordinatePending = false;  ///< QML hears of the position with the next frame
    bool _displayedCoordinateValid = false;    ///< the displayed position is a valid coordinate
    bool _derivedForFrame = false;             ///< distances and headings are made just before the next frame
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

    // identity and firmware
    bool _soloFirmware = false;
    int _firmwareMajorVersion = -1;
    int _firmwareMinorVersion = -1;
    int _firmwarePatchVersion = -1;
    int _firmwareVersionType = FIRMWARE_VERSION_TYPE_OFFICIAL;
    int _firmwareCustomMajorVersion = -1;
    int _firmwareCustomMinorVersion = -1;
    int _firmwareCustomPatchVersion = -1;
    QString _gitHash;
    QByteArray _uid = QByteArray(8, '\0');
    uint16_t _vendorId = 0;
    uint16_t _productId = 0;
    QString _componentMetadataUri;
    uint32_t _componentMetadataCrc = 0;
    QString _newStableFirmwareVersion;
    bool _newStableFirmwareVersionAcknowledged = false;

    // flight state
    bool _orbitActive = false;
    MOXMapCircle *_orbitMapCircle = nullptr;
    bool _isROIEnabled = false;
    double _roiRelativeAltitudeMeters = qQNaN();
    bool _haveMRSpeedLimits = false;
    bool _haveFWSpeedLimits = false;
    bool _rebootRequired = false;
    CheckList _checkListState = CheckListNotSetup;
    bool _initialPlanRequestComplete = false;
    PIDTuningTelemetryMode _pidTuningTelemetryMode = ModeDisabled;
    float _loadProgress = 0.0f;
    QMetaObject::Connection _autoDisarmConnection;
    bool _parametersReadyHandled = false;
    // ARMING_REQUIRE of the default component, once the parameters are ready.
    mutable QPointer<Fact> _armingRequireFact;
    mutable bool _armingRequireLookedUp = false;
    mutable bool _armingRequireFound = false;
    bool _autopilotChangeReported = false;

    // repeated messages
    struct SendMultipleEntry {
        mavlink_message_t message;
        int retryCount = 0;
    };
    QList<SendMultipleEntry> _sendMessageMultipleList;
    int _nextSendMessageMultipleIndex = 0;
    QTimer _sendMultipleTimer;
    bool _commandProcessingStopped = false;  ///< no more repeats once the vehicle's commands are stopped
    QTimer _orbitTelemetryTimer;

    // manual control and operator control
    std::atomic<bool> _auxOverrideActive{false};
    QTimer _requestOperatorControlTimer;
    QTimer _revertTakeoverTimer;

    QTimer _flightTimeUpdater;
    QElapsedTimer _flightTimer;
    QList<QMetaObject::Connection> _offlineSettingsConnections;
};
