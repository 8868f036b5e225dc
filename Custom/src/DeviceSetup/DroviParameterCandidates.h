#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class Fact;
class ParameterManager;

/// The autopilot parameter names the device setup pages look for. Firmware releases name the same
/// setting differently ("GPS1_POS_X" against "GPS_POS1_X"), so each setting has a list of
/// candidates, the first existing one winning.
namespace DroviParameterCandidates {

/// Installation offset of GNSS receiver `instance` (1 or 2) along `axis` ("X", "Y" or "Z").
QStringList installationOffset(int instance, const QString &axis);
/// Dual-antenna (moving baseline) mode of GNSS receiver `instance`.
QStringList baselineMode(int instance);
/// The baseline offset belonging to a found mode parameter: its name less "TYPE", then "OFS_"
/// and the axis (GPS1_MB_TYPE gives GPS1_MB_OFS_X).
QString baselineOffset(const QString &modeName, const QString &axis);

/// Protocol of CAN protocol driver `driver` (1 to 3).
QStringList canDriverProtocol(int driver);
/// Driver of physical CAN port `port` (1 to 3).
QStringList canPortDriver(int port);
/// Battery monitor type of battery `instance` (1 or 2).
QStringList batteryMonitor(int instance);
/// Receiver type of GNSS receiver `instance` (1 or 2).
QStringList gnssType(int instance);

/// The first candidate the vehicle's default component has, or null.
Fact *firstExisting(ParameterManager *parameters, const QStringList &candidates);

} // namespace DroviParameterCandidates
