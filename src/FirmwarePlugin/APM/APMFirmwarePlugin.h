#pragma once

// The ArduPilot family: flight-mode handling shared by every ArduPilot kind, the rewriting of
// traffic that ArduPilot encodes differently (parameter values, RC RSSI, calibration status
// texts), the telemetry stream requests with their watch, the guided actions as ArduPilot
// expects them, values read from ArduPilot parameters and the family's resources. The kinds
// (copter, plane, rover, sub) derive from it with their own mode tables.

#include "FirmwarePlugin.h"

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QVersionNumber>

class QTcpSocket;

MOX_DECLARE_LOGGING_CATEGORY(APMFirmwarePluginLog)

/// Per-vehicle data of the ArduPilot plugins (child of the vehicle).
class APMFirmwarePluginInstanceData : public FirmwarePluginInstanceData
{
    Q_OBJECT

public:
    explicit APMFirmwarePluginInstanceData(QObject *parent = nullptr);

    CommandSupport commandSupport(int command) const override;

    /// Since the last BATTERY_STATUS / HOME_POSITION (or stream request). A monotonic clock: a
    /// wall-clock time of day would stop the check at midnight, and reading it costs a time
    /// zone look-up on every message.
    QElapsedTimer lastBatteryStatusTime;
    QElapsedTimer lastHomePositionTime;
    /// The autopilot reports its landed state (EXTENDED_SYS_STATE): that, not the heartbeat's
    /// armed-and-active guess, tells whether the vehicle is underway.
    bool reportsLandedState = false;
    bool repositionSupported = false;
    bool repositionUnsupported = false;
    /// The last "Frame:" status text of this vehicle named a coaxial frame.
    bool coaxialFrame = false;
};

class APMFirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    /// What a parameter file's "#" header says about the vehicle it was saved from.
    struct ParamFileHeader {
        int firmwareType = 0;
        int vehicleClass = 0;
        QVersionNumber version;
        uint8_t versionType = FIRMWARE_VERSION_TYPE_OFFICIAL;
        QString gitRevision;
    };

    explicit APMFirmwarePlugin(QObject *parent = nullptr);
    ~APMFirmwarePlugin() override;

    using FirmwarePlugin::flightMode;
    using FirmwarePlugin::setFlightMode;
    using FirmwarePlugin::applyAvailableFlightModes;

    void prepareVehicle(Vehicle *vehicle) override;
    VehicleReadiness *createReadiness(Vehicle *vehicle) override;
    VehicleSetupStatus *autopilotPlugin(Vehicle *vehicle) override;
    bool hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const override;
    QStringList flightModes(Vehicle *vehicle) const override;
    QString flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const override;
    bool setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const override;
    bool setsModeByCommand() const override { return true; }
    QString missionFlightMode() const override;
    QString rtlFlightMode() const override;
    QString smartRTLFlightMode() const override;
    bool isGuidedMode(const Vehicle *vehicle) const override;
    QString gotoFlightMode() const override { return guidedFlightMode(); }
    void setGuidedMode(Vehicle *vehicle, bool guidedMode) override;
    void pauseVehicle(Vehicle *vehicle) override;
    void guidedModeRTL(Vehicle *vehicle, bool smartRTL) override;
    void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative) override;
    void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord) override;
    double minimumTakeoffAltitudeMeters(Vehicle *vehicle) const override;
    double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const override;
    double maximumEquivalentAirspeed(Vehicle *vehicle) const override;
    double minimumEquivalentAirspeed(Vehicle *vehicle) const override;
    bool hasGripper(const Vehicle *vehicle) const override;
    bool haveMRSpeedLimits(Vehicle *vehicle) const override;
    bool haveFWSpeedLimits(Vehicle *vehicle) const override;
    void startTakeoff(Vehicle *vehicle) override;
    void startMission(Vehicle *vehicle) override;
    bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius) override;
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed) override;
    void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv) override;
    bool filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    void rewriteOutgoingMessage(Vehicle *vehicle, LinkInterface *outgoingLink, mavlink_message_t *message) override;
    bool missionHasHomeItem() const override { return true; }
    QList<int> availableMissionCommands(int vehicleClass) const override;
    QString missionCommandOverrides(int vehicleClass) const override;
    bool hasCoaxialMotors(Vehicle *vehicle) const override;
    QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const override;
    const QVariantList &toolIndicators(const Vehicle *vehicle) override;
    void sendGCSMotionReport(Vehicle *vehicle, const GCSMotionReport &motionReport, uint8_t estimationCapabilities) override;
    QString getHobbsMeter(Vehicle *vehicle) const override;
    QString _internalParameterMetaDataFile(const Vehicle *vehicle) const override;
    int autopilotTypeNumber() const override { return MAV_AUTOPILOT_ARDUPILOTMEGA; }
    ParameterMetaData *createParameterMetaData() override;
    QString _getLatestVersionFileUrl(Vehicle *vehicle) const override;
    QString latestVersionPattern() const override { return QStringLiteral(" V([0-9,\\.]*)$"); }

    virtual QString guidedFlightMode() const;
    /// Requests the ArduPilot telemetry streams and the message intervals the station needs.
    virtual void requestTelemetryStreams(Vehicle *vehicle);

    /// The built-in metadata file for a vehicle name ("Copter", "Plane", "Rover", "Sub") and
    /// firmware version, by the version walk; empty when none exists.
    static QString internalParameterMetaDataFile(const QString &vehicleName, int majorVersion, int minorVersion);
    static ParamFileHeader _parseParameterFileHeader(const QString &path);
    /// The vehicle's "Frame:" status text named a coaxial frame.
    static bool isCoaxialFrameName(const QString &frameName);

    /// Where the latest stable version file of each kind lives ("%1" is the kind word). Test seam.
    static void setLatestVersionFileUrlTemplate(const QString &urlTemplate);

protected:
    /// The name of a mode with the vehicle's (or the plugin's) list, or fallback when unknown.
    QString _modeNameOr(const Vehicle *vehicle, int modeNumber, const QString &fallback) const;
    QString _roleModeName(int modeNumber, const QString &fallback) const { return _modeNameOr(nullptr, modeNumber, fallback); }
    /// The vehicle's ArduPilot instance data (null when streams were never requested).
    static APMFirmwarePluginInstanceData *_instanceData(const Vehicle *vehicle);
    /// The vehicle's mode name for a role of the kind (with the vehicle's own list).
    QString _vehicleModeName(const Vehicle *vehicle, const QString &roleName) const;
    /// The kind word of the latest-version file ("Copter", ...); empty for an unknown kind.
    virtual QString _versionFileKind() const { return QString(); }
    static QString _vehicleClassToString(int vehicleClass);

    /// One row of a kind's mode table.
    struct ModeTableRow {
        uint32_t customMode;
        const char *name;
        bool userSelectable;
    };
    /// Installs a kind's mode table: translated names, the static list (fixedWing/multiRotor as
    /// the kind sets them) and the plugin's number map.
    void _installModeTable(const QList<ModeTableRow> &rows, const char *translationContext);
    /// The plugin's own name for a mode of its table (the fallback of the role names).
    QString _tableName(uint32_t customMode) const { return _translatedNames.value(customMode); }

    QString _guidedName;
    QString _rtlName;
    QString _smartRTLName;
    QString _missionName;

private:
    bool _guidedTakeoff(Vehicle *vehicle, double altitudeRel);
    void _handleIncomingParamValue(mavlink_message_t *message);
    void _handleIncomingRcChannels(mavlink_message_t *message);
    void _handleIncomingRcChannelsRaw(mavlink_message_t *message);
    bool _adjustCalibrationMessageSeverity(Vehicle *vehicle, mavlink_message_t *message);
    void _handleOutgoingParamSetThreadSafe(LinkInterface *outgoingLink, mavlink_message_t *message);
    bool _isApmComponent(uint32_t systemId, uint8_t componentId);
    static bool _adjustsApmMessage(uint32_t messageId);
    void _writeGuidedMissionItem(Vehicle *vehicle, const QGeoCoordinate &coordinate);
    /// Guided mode, then the altitude change (nothing for less than 1 cm).
    void _changeAltitudeInGuidedMode(Vehicle *vehicle, double altitudeChange);
    static void _sendAltitudeChange(Vehicle *vehicle, double altitudeChange);
    static void _doRepositionResult(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack, int failureCode);
    static uint8_t _reencodeChannel();
    void _openSoloVideoLink();

    QMap<uint32_t, QString> _translatedNames;
    QVariantList _apmToolIndicators;
    QMap<uint32_t, QMap<int, bool>> _apmComponents;
    QMutex _outgoingMutex;
    QPointer<QTcpSocket> _soloVideoSocket;
};
