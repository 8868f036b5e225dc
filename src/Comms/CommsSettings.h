#pragma once

// The settings that the links and the MAVLink receiver read, in one place. Each call reads
// the setting's current value from its settings group (SettingsManager: "AutoConnect",
// "Mavlink" and "App"), so a changed setting takes effect at its next use. Before the settings
// groups exist (or after they are gone) every call gives the setting's default.
//
// Tests and other code change these settings through the groups themselves, e.g.
// SettingsManager::instance()->autoConnectSettings()->udpListenPort()->setRawValue(port).

#include <QtCore/QString>

#include <cstdint>

namespace CommsSettings {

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

} // namespace CommsSettings
