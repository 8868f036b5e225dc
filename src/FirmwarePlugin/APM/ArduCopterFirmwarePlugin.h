/*
 * Ties the flight-mode roles that shared code asks for to copter mode numbers, and declares the
 * copter's own landing, motor layout and parameter handling.
 */
#pragma once

// ArduPilot multirotors and helicopters: the copter mode table and parameter renames.

#include "APMFirmwarePlugin.h"

class ArduCopterFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduCopterFirmwarePlugin(QObject *parent = nullptr);

    // The number is looked up in the mode list first, and the built-in table name serves as
    // fallback. Both arguments must carry the same number, or the fallback would name another
    // mode.
    QString pauseFlightMode() const override { return _roleModeName(17, _tableName(17)); }
    QString landFlightMode() const override { return _roleModeName(9, _tableName(9)); }
    // Being the guided mode, this gives APMVehicleReadiness the same take-off pair on either of
    // its branches.
    QString takeoffFlightMode() const override { return guidedFlightMode(); }
    QString stabilizedFlightMode() const override { return _roleModeName(0, _tableName(0)); }
    QString takeControlFlightMode() const override { return _roleModeName(5, _tableName(5)); }
    QString followFlightMode() const override { return _roleModeName(23, _tableName(23)); }
    bool supportsSmartRTL() const override { return true; }
    void guidedModeLand(Vehicle *vehicle) override;
    bool hasXConfigMotors(Vehicle *vehicle) const override;
    QString offlineParameterFile(Vehicle *vehicle) const override;
    QString disarmDelayParameterName(Vehicle *vehicle) const override;
    const ParameterRenameTable &parameterRenameTable() const override;
    // Only major version 4 has an answer, 7; majors 3 and 5, for example, give -1.
    int parameterRenameLatestMinor(int majorVersion) const override { return (majorVersion == 4) ? 7 : -1; }
    int vehicleCustomMode(int modeNumber) const override;

protected:
    void adjustAvailableFlightModes(FlightModeList &modeList) const override;
    QString _versionFileKind() const override { return QStringLiteral("Copter"); }
};
