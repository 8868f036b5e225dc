/*
 * Declares how a submarine differs from the other ArduPilot kinds. Short answers are given inline,
 * such as no radio, no return mode and support for joystick buttons; overrides that need the
 * vehicle or the label map are in the source file. The fact group name is public, so other code
 * can look up the group that prepareVehicle() registers.
 */
#pragma once

// ArduPilot submarines (remotely operated): the sub mode table, a reduced capability set, fixed
// telemetry stream rates, the per-vehicle submarine telemetry group and depth-oriented labels.

#include "APMFirmwarePlugin.h"

class ArduSubFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    static constexpr const char *submarineFactGroupName = "apmSubInfo";

    explicit ArduSubFirmwarePlugin(QObject *parent = nullptr);

    void prepareVehicle(Vehicle *vehicle) override;
    bool hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const override;
    // An empty name means there is no return mode; offeredFlightMode() turns an empty role into an
    // empty result.
    QString rtlFlightMode() const override { return QString(); }
    QString motorDetectionFlightMode() const override { return _roleModeName(20, _tableName(20)); }
    QString stabilizedFlightMode() const override { return _roleModeName(0, _tableName(0)); }
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    bool supportsRadio() const override { return false; }
    bool supportsJSButton() const override { return true; }
    bool supportsMotorInterference() const override { return false; }
    bool filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    const ParameterRenameTable &parameterRenameTable() const override;
    int parameterRenameLatestMinor(int majorVersion) const override { return (majorVersion == 4) ? 7 : -1; }
    QString offlineParameterFile(Vehicle *vehicle) const override;
    QString vehicleImageOpaque(const Vehicle *vehicle) const override;
    QString vehicleImageOutline(const Vehicle *vehicle) const override;
    void tailorFactMetaData(uint8_t vehicleType, FactMetaData *metaData) override;
    // Modes 3 and 4 have the same numbers here and pass through; any other number gives -1, for
    // example 6, which the mode table lacks.
    int vehicleCustomMode(int modeNumber) const override { return ((modeNumber == 3) || (modeNumber == 4)) ? modeNumber : -1; }
    void requestTelemetryStreams(Vehicle *vehicle) override;

protected:
    void adjustAvailableFlightModes(FlightModeList &modeList) const override;
    QString _versionFileKind() const override { return QStringLiteral("Sub"); }

private:
    // Fact name to replacement short description; filled in the constructor and read by
    // tailorFactMetaData().
    QMap<QString, QString> _factRenameMap;
};
