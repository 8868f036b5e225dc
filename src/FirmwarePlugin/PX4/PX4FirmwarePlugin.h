/*
 * Declares the PX4 side of the firmware plugin interface. A flight mode appears here in three
 * forms: a main and sub mode pair, the packed 32-bit custom mode, and a name. The customMode
 * helper builds the packed form, and the fixed-mode getters turn it into the names that other
 * code, such as the PX4 readiness class, asks for. Guided actions take the vehicle as an argument,
 * and command acknowledgements come back through static handlers.
 */
#pragma once

// The PX4 autopilot: its flight-mode table (main and sub mode packed into the custom mode),
// external modes reported by the vehicle, the guided actions expressed as MAVLink commands or
// mode changes, parameter-driven limits, the too-old-firmware warning and the Hobbs meter.

#include "FirmwarePlugin.h"
#include "VehicleTypes.h"

MOX_DECLARE_LOGGING_CATEGORY(PX4FirmwarePluginLog)

/// Per-vehicle data of the PX4 plugin (child of the vehicle).
class PX4FirmwarePluginInstanceData : public FirmwarePluginInstanceData
{
    Q_OBJECT

public:
    explicit PX4FirmwarePluginInstanceData(QObject *parent = nullptr);

    CommandSupport commandSupport(int command) const override;

    // Kept with the vehicle's data because a flag in the shared plugin, once set for one vehicle,
    // would hold for the others too. It starts false for each new data object.
    bool versionNotified = false;
};

// The factory hands the same instance to every PX4 vehicle, so a data member added here would be
// shared between vehicles. State that belongs to one vehicle goes into
// PX4FirmwarePluginInstanceData.
class PX4FirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    /// Main modes (bits 16-23 of the custom mode) and the sub modes of the auto main mode.
    enum MainMode {
        // The numbers are written out because they become bits of the custom mode exchanged with
        // the vehicle, so renumbering an entry changes which mode is meant. They start at 1, so a
        // custom mode of 0 matches no main mode. Sub modes have no enumerators and are passed as
        // plain numbers.
        MainManual = 1,
        MainAltCtl = 2,
        MainPosCtl = 3,
        MainAuto = 4,
        MainAcro = 5,
        MainOffboard = 6,
        MainStabilized = 7,
        MainRattitude = 8,
        MainSimple = 9,
        MainTermination = 10,
        MainAltitudeCruise = 11,
    };
    // Packs the sub mode into bits 24-31 and leaves the low 16 bits zero. For MainAuto (4) with
    // sub mode 3 this gives 0x03000000 | 0x00040000 = 0x03040000. Both arguments must fit in 8
    // bits: a larger main mode would spill into the sub mode bits, and the excess bits of a larger
    // sub mode are lost.
    static constexpr uint32_t customMode(uint32_t mainMode, uint32_t subMode) { return (subMode << 24) | (mainMode << 16); }

    explicit PX4FirmwarePlugin(QObject *parent = nullptr);
    ~PX4FirmwarePlugin() override;

    using FirmwarePlugin::flightMode;
    using FirmwarePlugin::setFlightMode;
    using FirmwarePlugin::applyAvailableFlightModes;

    void prepareVehicle(Vehicle *vehicle) override;
    VehicleReadiness *createReadiness(Vehicle *vehicle) override;
    VehicleSetupStatus *autopilotPlugin(Vehicle *vehicle) override;
    bool hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const override;
    QStringList flightModes(Vehicle *vehicle) const override;
    // Declaring this overload hides the base class's other functions of the same name, so the
    // using declarations above are needed to keep them callable on this type. The same holds for
    // setFlightMode and applyAvailableFlightModes.
    QString flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const override;
    bool setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const override;
    // This getter and the fixed-mode ones below have no vehicle to ask and pass null, so the name
    // is looked up from the packed number alone, here 0x03040000.
    QString pauseFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 3)); }
    // Goto and pause share one mode, so the mode name alone cannot tell a vehicle flying to a
    // point from a paused one.
    QString gotoFlightMode() const override { return pauseFlightMode(); }
    QString missionFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 4)); }
    QString rtlFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 5)); }
    QString landFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 6)); }
    QString takeoffFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 2)); }
    // Modes outside the auto main mode use sub mode 0, so this one packs to 0x00070000.
    QString stabilizedFlightMode() const override { return _modeName(nullptr, customMode(MainStabilized, 0)); }
    QString takeControlFlightMode() const override { return _modeName(nullptr, customMode(MainManual, 0)); }
    QString followFlightMode() const override { return _modeName(nullptr, customMode(MainAuto, 8)); }
    bool isGuidedMode(const Vehicle *vehicle) const override;
    void setGuidedMode(Vehicle *vehicle, bool guidedMode) override;
    void pauseVehicle(Vehicle *vehicle) override;
    void guidedModeRTL(Vehicle *vehicle, bool smartRTL) override;
    void guidedModeLand(Vehicle *vehicle) override;
    void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative) override;
    void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord) override;
    bool guidedModeROI(Vehicle *vehicle, const QGeoCoordinate &coordinate, double relativeAltitude) override;
    void startTakeoff(Vehicle *vehicle) override;
    void startMission(Vehicle *vehicle) override;
    bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius) override;
    // Inside the body the parameter pauseVehicle hides the method of the same name, so calling
    // that method there needs an explicit this.
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed) override;
    void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv) override;
    double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const override;
    double maximumEquivalentAirspeed(Vehicle *vehicle) const override;
    double minimumEquivalentAirspeed(Vehicle *vehicle) const override;
    bool hasGripper(const Vehicle *vehicle) const override;
    bool haveMRSpeedLimits(Vehicle *vehicle) const override;
    bool haveFWSpeedLimits(Vehicle *vehicle) const override;
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    bool filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    QList<int> availableMissionCommands(int vehicleClass) const override;
    QString missionCommandOverrides(int vehicleClass) const override;
    QString offlineParameterFile(Vehicle *vehicle) const override;
    QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const override;
    QString disarmDelayParameterName(Vehicle *vehicle) const override;
    // The 16-bit value holds the main mode in its low byte and the sub mode in its high byte.
    // Shifting by 16 puts both where customMode places them: 0x0304 becomes 0x03040000, which is
    // MainAuto with sub mode 3. The cast comes first so that the shift is done on an unsigned
    // 32-bit value.
    uint32_t expandHighLatencyCustomMode(uint16_t highLatencyCustomMode) const override
    {
        return static_cast<uint32_t>(highLatencyCustomMode) << 16;
    }
    QString getHobbsMeter(Vehicle *vehicle) const override;
    QString _internalParameterMetaDataFile(const Vehicle *vehicle) const override;
    int autopilotTypeNumber() const override { return MAV_AUTOPILOT_PX4; }
    ParameterMetaData *createParameterMetaData() override;
    QString _getLatestVersionFileUrl(Vehicle *vehicle) const override;
    // The first capture group is the version text: "v1.14.3 Stable" yields "1.14.3". The group
    // also accepts commas and may match nothing, so the captured text can be empty.
    QString latestVersionPattern() const override { return QStringLiteral("v([0-9,\\.]*) Stable"); }

    /// The names of the eight external modes (sub modes 11 to 18 of the auto main mode) in a
    /// vehicle's mode list; empty where the vehicle has none.
    static QStringList externalFlightModeNames(const FlightModeList &modeList);
    /// Where the releases listing lives. Test seam.
    static void setLatestVersionFileUrl(const QString &url);

protected:
    // Edits the caller's list in place through the reference; being const, it cannot store the
    // result in ordinary plugin members.
    void adjustAvailableFlightModes(FlightModeList &modeList) const override;

private:
    void _handleAutopilotVersion(Vehicle *vehicle, const mavlink_message_t *message);
    void _sendReposition(Vehicle *vehicle, const QGeoCoordinate &coordinate, float altitude, float yaw, bool showError,
                         const VehicleTypes::MavCmdAckHandlerInfo_s *handler = nullptr);
    // The choice matters for precision: COMMAND_INT carries latitude and longitude as integers in
    // units of 1e-7 degrees, while COMMAND_LONG carries them as floats. Above 128 degrees of
    // longitude a float moves in steps of about 1.5e-5 degrees, roughly 1.7 m at the equator.
    static bool _repositionAsCommandInt(const Vehicle *vehicle);
    QString _vehicleModeName(const Vehicle *vehicle, uint32_t customMode) const;
    // Static, so it has no this pointer and must get everything it needs through
    // resultHandlerData, cast back to the type the sender stored there.
    static void _takeoffResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack, int failureCode);
    static void _pauseVehicleThenChangeAltResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                        int failureCode);
};
