#pragma once

// The adapter between the station and one autopilot family. Everything that differs between
// autopilots is asked of it: flight-mode names and how a mode is set, guided actions,
// capabilities and limits, message hooks, vehicle images and toolbar indicators. The base class
// is the generic plugin: every answer describes a vehicle that supports nothing special. One
// plugin object serves every vehicle of its kind, so it keeps no per-vehicle state; per-vehicle
// data lives in a FirmwarePluginInstanceData attached to the vehicle.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

#include "GCSMotionReport.h"

class FactGroup;
class MavlinkCameraControlInterface;
class FactMetaData;
class LinkInterface;
class ParameterMetaData;
class Vehicle;
class VehicleSetupStatus;
class VehicleReadiness;

MOX_DECLARE_LOGGING_CATEGORY(FirmwarePluginLog)

/// One flight mode of an autopilot.
struct FirmwareFlightMode
{
    QString mode_name;
    uint8_t standard_mode = 0;
    uint32_t custom_mode = 0;
    bool userSelectable = true;
    bool advanced = false;
    bool fixedWing = false;
    bool multiRotor = false;
};
using FlightModeList = QList<FirmwareFlightMode>;

/// Per-vehicle data of a firmware plugin, child of the vehicle. Keeps what the command queue has
/// learned about the vehicle's support of each command.
class FirmwarePluginInstanceData : public QObject
{
    Q_OBJECT

public:
    enum CommandSupport {
        Supported = 23,
        Unsupported = 24,
        Unknown = 25,
    };
    Q_ENUM(CommandSupport)

    explicit FirmwarePluginInstanceData(QObject *parent = nullptr);
    ~FirmwarePluginInstanceData() override;

    /// Whether any firmware version of this autopilot supports the command; the base knows nothing.
    virtual CommandSupport commandSupport(int command) const;

    /// Takes over what another instance data of the same vehicle learned (when a plugin replaces
    /// a generic instance data with its own).
    void takeOver(const FirmwarePluginInstanceData &other);

    /// Support learned from the vehicle's acknowledgements, filled by the command queue.
    QMap<int, CommandSupport> learnedCommandSupport;

    /// The flight modes this vehicle reported (standard modes); while empty the plugin's own
    /// table holds. Kept per vehicle: vehicles of one kind may offer different modes.
    FlightModeList flightModes;
    QMap<uint32_t, QString> flightModeNames;
};

class FirmwarePlugin : public QObject
{
    Q_OBJECT

public:
    /// Capability bits asked with hasCapabilities.
    enum FirmwareSupportBits {
        FlightModeSetBit = 1,
        PauseVehicleBit = 2,
        GuidedModeBit = 4,
        OrbitModeBit = 8,
        TakeoffMissionCommandBit = 16,
        RoiModeBit = 32,
        ChangeHeadingBit = 64,
        GuidedTakeoffWithAltitudeBit = 128,
        VtolMulticopterTakeoffBit = 256,
    };
    Q_ENUM(FirmwareSupportBits)

    explicit FirmwarePlugin(QObject *parent = nullptr);
    ~FirmwarePlugin() override;

    virtual void prepareVehicle(Vehicle *vehicle);
    /// Once per vehicle after AUTOPILOT_VERSION: compares the vehicle's firmware with the latest
    /// stable release and fills Vehicle::newStableFirmwareVersion; a new stable version is
    /// announced once per firmware and vehicle class.
    virtual void checkIfIsLatestStable(Vehicle *vehicle);
    /// The vehicle's readiness summary (child of the vehicle).
    virtual VehicleReadiness *createReadiness(Vehicle *vehicle);
    /// The vehicle's setup plug-in (child of the vehicle): the generic one, with a joystick
    /// component only, for firmware without its own.
    virtual VehicleSetupStatus *autopilotPlugin(Vehicle *vehicle);
    /// True only when every requested bit is supported.
    virtual bool hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const;

    // ---- flight modes ----
    virtual QStringList flightModes(Vehicle *vehicle) const;
    /// The mode name with the vehicle's own mode list (the plugin's table when the vehicle reported
    /// none, or for a null vehicle).
    virtual QString flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const;
    QString flightMode(uint8_t baseMode, uint32_t customMode) const { return flightMode(nullptr, baseMode, customMode); }
    virtual bool setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const;
    bool setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
    {
        return setFlightMode(nullptr, flightMode, baseMode, customMode);
    }
    virtual bool setsModeByCommand() const { return false; }
    virtual QString pauseFlightMode() const { return QString(); }
    virtual QString missionFlightMode() const { return QString(); }
    virtual QString rtlFlightMode() const { return QString(); }
    virtual QString smartRTLFlightMode() const { return QString(); }
    virtual bool supportsSmartRTL() const { return false; }
    virtual QString landFlightMode() const { return QString(); }
    virtual QString takeoffFlightMode() const { return QString(); }
    virtual QString motorDetectionFlightMode() const { return QString(); }
    virtual QString stabilizedFlightMode() const { return QString(); }
    virtual QString takeControlFlightMode() const { return QString(); }
    virtual bool isGuidedMode(const Vehicle *vehicle) const;
    virtual QString gotoFlightMode() const { return QString(); }
    virtual QString followFlightMode() const { return QString(); }

    // ---- guided actions (the base shows "Guided mode not supported by Vehicle.") ----
    virtual void setGuidedMode(Vehicle *vehicle, bool guidedMode);
    virtual void pauseVehicle(Vehicle *vehicle);
    virtual void guidedModeRTL(Vehicle *vehicle, bool smartRTL);
    virtual void guidedModeLand(Vehicle *vehicle);
    virtual void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative);
    virtual void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord);
    virtual bool guidedModeROI(Vehicle *vehicle, const QGeoCoordinate &coordinate, double relativeAltitude);
    virtual void startTakeoff(Vehicle *vehicle);
    virtual void startMission(Vehicle *vehicle);
    virtual bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius);
    virtual void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle);
    virtual void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed);
    virtual void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv);

    // ---- limits and flags ----
    virtual double minimumTakeoffAltitudeMeters(Vehicle *vehicle) const;
    virtual double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const;
    virtual double maximumEquivalentAirspeed(Vehicle *vehicle) const;
    virtual double minimumEquivalentAirspeed(Vehicle *vehicle) const;
    virtual bool hasGripper(const Vehicle *vehicle) const;
    virtual bool haveMRSpeedLimits(Vehicle *vehicle) const;
    virtual bool haveFWSpeedLimits(Vehicle *vehicle) const;
    virtual bool supportsThrottleModeCenterZero() const { return true; }
    virtual bool supportsNegativeThrust(Vehicle *vehicle) const;
    virtual bool supportsRadio() const { return true; }
    virtual bool supportsJSButton() const { return false; }
    virtual bool supportsMotorInterference() const { return true; }

    // ---- messages ----
    /// Every message accepted for the vehicle passes here first; false drops it.
    virtual bool filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message);
    /// Every message the vehicle sends passes here; called on any thread.
    virtual void rewriteOutgoingMessage(Vehicle *vehicle, LinkInterface *outgoingLink, mavlink_message_t *message);

    // ---- missions and parameters ----
    virtual bool missionHasHomeItem() const { return false; }
    /// Empty: no restriction.
    virtual QList<int> availableMissionCommands(int vehicleClass) const;
    virtual QString missionCommandOverrides(int vehicleClass) const;
    using ParameterRenameTable = QMap<int, QMap<int, QMap<QString, QString>>>;
    virtual const ParameterRenameTable &parameterRenameTable() const;
    virtual int parameterRenameLatestMinor(int majorVersion) const;
    virtual bool hasCoaxialMotors(Vehicle *vehicle) const;
    virtual bool hasXConfigMotors(Vehicle *vehicle) const;
    virtual QString offlineParameterFile(Vehicle *vehicle) const;

    // ---- user interface ----
    virtual QString vehicleImageOpaque(const Vehicle *vehicle) const;
    virtual QString vehicleImageOutline(const Vehicle *vehicle) const;
    virtual QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const;
    virtual const QVariantList &toolIndicators(const Vehicle *vehicle);

    /// The plugin's own fact groups, or null.
    virtual const QMap<QString, FactGroup *> *firmwareFactGroups() { return nullptr; }
    /// Battery capacity (mAh) and hover and cruise currents (A); 0 disables the estimate.
    virtual void batteryUsageFigures(Vehicle *vehicle, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const;
    virtual QString disarmDelayParameterName(Vehicle *vehicle) const;
    virtual bool gimbalAxes(Vehicle *vehicle, bool &rollSupported, bool &pitchSupported, bool &yawSupported) const;
    virtual uint32_t expandHighLatencyCustomMode(uint16_t highLatencyCustomMode) const { return highLatencyCustomMode; }
    virtual void tailorFactMetaData(uint8_t vehicleType, FactMetaData *metaData);
    virtual QString getHobbsMeter(Vehicle *vehicle) const;
    /// The plugin's own mode table (used by every vehicle that reported no modes).
    void applyAvailableFlightModes(const FlightModeList &modeList);
    /// The modes a vehicle reported (standard modes) replace the table for that vehicle only.
    void applyAvailableFlightModes(Vehicle *vehicle, const FlightModeList &modeList);
    virtual int autopilotTypeNumber() const { return MAV_AUTOPILOT_GENERIC; }
    virtual int vehicleCustomMode(int modeNumber) const { return modeNumber; }

    /// The battery figures the plan's flight-time estimate uses: capacity in mAh, and the current
    /// drawn while hovering and while cruising in A. The base plugin knows none and leaves them.
    virtual void batteryConsumption(Vehicle *vehicle, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const
    {
        Q_UNUSED(vehicle) Q_UNUSED(mAhBattery) Q_UNUSED(hoverAmps) Q_UNUSED(cruiseAmps)
    }
    /// Sends the station's position to a vehicle in follow mode.
    virtual void sendGCSMotionReport(Vehicle *vehicle, const GCSMotionReport &motionReport, uint8_t estimationCapabilities);

    // ---- parameter metadata ----
    /// A reader of the plugin's metadata format with the built-in or a newer cached file loaded;
    /// null when the firmware has no reader.
    ParameterMetaData *loadParameterMetaData(Vehicle *vehicle);
    /// Keeps a metadata file (as written by the firmware image loader) in the metadata cache when
    /// it is newer than what the cache holds for its firmware class and major version.
    void cacheParameterMetaDataFile(const QString &metaDataFile);
    /// The file loadParameterMetaData loads: the built-in one, or a newer cached one.
    QString _cachedParameterMetaDataFile(Vehicle *vehicle);
    virtual QString _internalParameterMetaDataFile(const Vehicle *vehicle) const;
    virtual ParameterMetaData *createParameterMetaData();

    // ---- cameras ----
    /// The vehicle's camera manager, a child of the vehicle.
    virtual QObject *makeCameraManager(Vehicle *vehicle) const;
    /// The camera control of a camera that sent its CAMERA_INFORMATION; null when this firmware
    /// lists no such camera.
    virtual MavlinkCameraControlInterface *makeCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                                                             QObject *parent) const;
    /// The folder of cached metadata files ("ParameterMetaData" in the user's cache location).
    static QString parameterMetaDataCacheDir();
    /// Test seam: another cache folder (empty: the standard one).
    static void setParameterMetaDataCacheDir(const QString &directory);

    // ---- firmware version ----
    /// The vehicle's firmware version against "major.minor.patch": 0 equal, 1 vehicle newer,
    /// -1 vehicle older (or a malformed text).
    static int versionCompare(const Vehicle *vehicle, const QString &versionText);
    virtual QString _getLatestVersionFileUrl(Vehicle *vehicle) const;
    virtual QString latestVersionPattern() const { return QString(); }
    virtual void _versionFileDownloadFinished(const QString &remoteFile, const QString &localFile, Vehicle *vehicle);

    // ---- shared helpers ----
    /// Sends MAV_CMD_DO_SET_ROI_LOCATION to the vehicle's default component.
    void _sendROICommand(Vehicle *vehicle, const QGeoCoordinate &coordinate, MAV_FRAME frame, float altitude);
    /// The end of one step of a guided action: true when the vehicle did what it was asked.
    using StepDone = std::function<void(bool succeeded)>;
    /// Asks the vehicle to arm and returns at once; done follows when the vehicle reports armed
    /// or 1.5 s passed (VehicleStateRequests). Without done a failure is shown to the operator.
    void armAndWait(Vehicle *vehicle, const StepDone &done = StepDone());
    /// Asks for the mode (up to three times, 1.3 s each) and returns at once; done follows when
    /// the vehicle reports the mode, gave no answer, or does not offer the mode (then nothing is
    /// sent). Without done a failure is shown to the operator.
    void changeFlightModeAndWait(Vehicle *vehicle, const QString &flightMode, const StepDone &done = StepDone());
    /// The operator's message for a mode change that failed.
    static QString flightModeChangeFailureText(const QString &flightMode, bool notOffered);
    /// The vehicle's name of a role's mode (one of pauseFlightMode(), rtlFlightMode(), ...):
    /// empty when the role has no mode or the vehicle's advertised modes lack it.
    QString offeredFlightMode(const Vehicle *vehicle, const QString &roleModeName) const;
    void _updateFlightModeList(const FlightModeList &modeList);
    void _addNewFlightMode(const FirmwareFlightMode &flightMode);
    const FlightModeList &flightModeList() const { return _flightModeList; }
    /// The vehicle's reported modes, or the plugin's table.
    const FlightModeList &flightModeList(const Vehicle *vehicle) const;
    /// The vehicle's (or the plugin's) name of a custom mode; empty when unknown.
    QString _modeName(const Vehicle *vehicle, uint32_t customMode) const;

    /// "<firmware name>_<vehicle class name>", e.g. "ArduPilot_Multi-Rotor".
    static QString firmwareVehicleKey(const Vehicle *vehicle);
    /// True when newVersion parses as a version and oldVersion does not, or is older.
    static bool compareVersionStrings(const QString &newVersion, const QString &oldVersion);

signals:
    void toolIndicatorsChanged();

protected:
    /// Sets the fixedWing/multiRotor flags of a mode list as this firmware knows them.
    virtual void adjustAvailableFlightModes(FlightModeList &modeList) const { Q_UNUSED(modeList); }

    FlightModeList _flightModeList;
    QMap<uint32_t, QString> _modeEnumToString;
    QVariantList _toolIndicatorList;
};
