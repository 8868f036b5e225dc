#pragma once

#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

// Small constant tables and fixed values, built once before main and only read afterwards (any
// thread may read them without a lock).
namespace MOXStaticTables {

// BLE serial services and characteristics: Nordic UART service, its device-to-ground (read) and
// ground-to-device (write) characteristics, the FFE0 service and its FFE1 characteristic.
extern const QBluetoothUuid bleNordicUartService;
extern const QBluetoothUuid bleNordicUartRead;
extern const QBluetoothUuid bleNordicUartWrite;
extern const QBluetoothUuid bleFfe0Service;
extern const QBluetoothUuid bleFfe1Characteristic;
extern const QSet<QBluetoothUuid> bleSerialUuids;

// Image listing of the geotagging tool (matched regardless of case).
extern const QStringList geoTagImageNameFilters;
extern const QSet<QString> geoTagRawImageMimeTypes;

// Settings keys of the remembered recent vehicle connection.
extern const QString recentConnectionKey;          // "RecentVehicleConnection/v1"
extern const QString recentConnectionSettingsKey;  // "RecentVehicleConnection/v1/settings"

// The all-hosts multicast group joined by UDP links.
extern const QHostAddress udpMulticastGroup;

// Shown when a vehicle's firmware has no guided mode (stays in the source language).
extern const QString guidedModeNotSupportedText;

// MAVLink component id -> display name (36 entries).
extern const QHash<int, QString> mavlinkComponentNames;

// Markers around the bold parts of formatted status texts.
extern const QString statusTextBoldOpenMarker;   // "<#U>"
extern const QString statusTextBoldCloseMarker;  // "</#U>"

// Settings groups of the value-grid layouts.
extern const QString telemetryBarSettingsGroup;  // "TelemetryBarUserSettings"
extern const QString vehicleCardSettingsGroup;   // "VehicleCardUserSettings"

// Languages offered without suffix, and those offered as partial.
extern const QList<quint16> releasedLanguages;
extern const QList<quint16> partialLanguages;

// 20 zero bytes for the ID-or-MAC field of outgoing Open Drone ID messages (never released).
extern const unsigned char *const remoteIdZeroIdOrMac;
constexpr int remoteIdZeroIdOrMacSize = 20;

// PX4 board id -> firmware build-target name (68 entries).
extern const QHash<int, QString> px4BoardNames;

// Settings keys of the vendor's batch UDP connections.
extern const QString udpBatchLastBatchKey;         // "DroviUdpConnections/lastBatch"
extern const QString udpBatchBeforeFirstWriteKey;  // "DroviUdpConnections/beforeFirstWrite"

} // namespace MOXStaticTables
