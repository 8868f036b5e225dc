/*
 * Answers plane-specific questions for the inherited plugin logic. The role getters resolve fixed
 * custom-mode numbers by passing the number together with the plugin's own table name for it,
 * while the rename getters tell which firmware releases changed parameter names.
 */
#pragma once

// ArduPilot fixed-wing aircraft and quadplanes: the plane mode table and parameter renames.

#include "APMFirmwarePlugin.h"

class ArduPlaneFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduPlaneFirmwarePlugin(QObject *parent = nullptr);

    QString pauseFlightMode() const override { return _roleModeName(12, _tableName(12)); }
    QString takeoffFlightMode() const override { return _roleModeName(13, _tableName(13)); }
    QString stabilizedFlightMode() const override { return _roleModeName(2, _tableName(2)); }
    QString offlineParameterFile(Vehicle *vehicle) const override;
    QString disarmDelayParameterName(Vehicle *vehicle) const override;
    const ParameterRenameTable &parameterRenameTable() const override;
    // Major 4 ends at minor 7, the highest entry the rename table holds; other majors give -1.
    int parameterRenameLatestMinor(int majorVersion) const override { return (majorVersion == 4) ? 7 : -1; }
    int vehicleCustomMode(int modeNumber) const override;

protected:
    void adjustAvailableFlightModes(FlightModeList &modeList) const override;
    QString _versionFileKind() const override { return QStringLiteral("Plane"); }
};
