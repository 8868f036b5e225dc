#pragma once

// The settings that the links and the MAVLink receiver read, in one place. Each call reads
// the value again, so a changed setting takes effect at its next use. The values live in the
// per-user settings file under the keys of their settings groups ("AutoConnect/..." for the
// auto-connect group, top-level keys for the MAVLink and application groups).
//
// This reads the settings file directly until the settings groups are available through
// SettingsManager; then only this file changes.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>

namespace CommsSettings {

// Keys, as the settings groups store them.
inline constexpr const char *autoConnectUDPKey = "AutoConnect/autoConnectUDP";
inline constexpr const char *udpListenPortKey = "AutoConnect/udpListenPort";
inline constexpr const char *udpTargetHostIPKey = "AutoConnect/udpTargetHostIP";
inline constexpr const char *udpTargetHostPortKey = "AutoConnect/udpTargetHostPort";
inline constexpr const char *forwardMavlinkKey = "forwardMavlink";
inline constexpr const char *forwardMavlinkHostNameKey = "forwardMavlinkHostName";
inline constexpr const char *forwardMavlinkAPMSupportHostNameKey = "forwardMavlinkAPMSupportHostName";
inline constexpr const char *telemetrySaveKey = "telemetrySave";
inline constexpr const char *telemetrySaveNotArmedKey = "telemetrySaveNotArmed";
inline constexpr const char *gcsMavlinkSystemIDKey = "gcsMavlinkSystemID";
inline constexpr const char *disableAllPersistenceKey = "disableAllPersistence";
inline constexpr const char *savePathKey = "savePath";

bool autoConnectUDP();                     ///< default true
uint16_t udpListenPort();                  ///< default 14550, 1 to 65535
QString udpTargetHostIP();                 ///< default empty
uint16_t udpTargetHostPort();              ///< default 14550
bool forwardMavlink();                     ///< default false
QString forwardMavlinkHostName();          ///< default "localhost:14445"
QString forwardMavlinkAPMSupportHostName(); ///< default empty (no support server configured)
bool telemetrySave();                      ///< default true
bool telemetrySaveNotArmed();              ///< default false
uint32_t gcsMavlinkSystemID();             ///< default 255, 1 to 4294967295
bool disableAllPersistence();              ///< default false

/// The save path joined with the folder name when "savePath" is set and that folder exists,
/// otherwise empty.
QString savePathSubdirectory(const QString &folderName);

/// Writes one of the keys above (used by tests and by the settings pages until the settings
/// groups take over).
void setValue(const char *key, const QVariant &value);

} // namespace CommsSettings
