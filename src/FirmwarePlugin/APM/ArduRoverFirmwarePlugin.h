/*
 * Gives the inherited plugin logic its rover answers: mode roles such as pause (mode 4) and follow
 * (mode 6), parameter naming, and the features a ground vehicle has or lacks.
 */
#pragma once

// ArduPilot ground rovers and boats: the rover mode table and parameter renames.

#include "APMFirmwarePlugin.h"

class ArduRoverFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduRoverFirmwarePlugin(QObject *parent = nullptr);

    QString pauseFlightMode() const override { return _roleModeName(4, _tableName(4)); }
    QString stabilizedFlightMode() const override { return _roleModeName(0, _tableName(0)); }
    QString followFlightMode() const override { return _roleModeName(6, _tableName(6)); }
    bool supportsSmartRTL() const override { return true; }
    // Overridden to tell the user that altitude changes are unsupported; nothing is sent to the
    // vehicle.
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    QString offlineParameterFile(Vehicle *vehicle) const override;
    const ParameterRenameTable &parameterRenameTable() const override;
    int parameterRenameLatestMinor(int majorVersion) const override { return (majorVersion == 4) ? 7 : -1; }
    // Takes a mode number in the copter's numbering and returns the rover's, for example 6 becomes
    // 11.
    int vehicleCustomMode(int modeNumber) const override;

protected:
    void adjustAvailableFlightModes(FlightModeList &modeList) const override;
    QString _versionFileKind() const override { return QStringLiteral("Rover"); }
};
