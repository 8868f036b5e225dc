#pragma once

#include <QtCore/QString>

#include "GPSReceiverTypes.h"
#include "RTKSettings.h"

/// What the RTK settings ask of the GNSS receiver: its role, how to reach it and how it runs as a
/// base station. Filled from the "RTK" settings group; the receiver controller compares a new
/// record with the one it holds and acts on the differences only.
struct GPSReceiverConfiguration
{
    RTKSettings::ReceiverRole role = RTKSettings::ConfiguredBase;
    bool forwardReceiverRtcm = true;
    qint32 manufacturer = 0;   ///< "baseReceiverManufacturers": 0 detect automatically, 1 Trimble ... 6 Quectel
    RTKSettings::ConnectionType connectionType = RTKSettings::Serial;
    QString tcpHost;
    quint32 tcpPort = 0;
    quint32 udpPort = 0;
    QString udpSender;     ///< "udpSender": the only UDP sender taken; empty: the first one
    QString udpInterface;  ///< "udpInterface": where the UDP port listens; empty: loopback unless a sender is named
    QString serialDevice;
    quint32 serialBaudRate = 0;  ///< 0: automatic
    GPSBaseStationConfig baseStation;
    bool autoConnect = true;

    bool operator==(const GPSReceiverConfiguration &) const = default;

    /// Equal in what decides the connection: role, manufacturer, the kind of base mode (not its
    /// values), connection type, serial device, baud rate, TCP host and port, UDP port, sender and interface.
    bool sameConnection(const GPSReceiverConfiguration &other) const;

    /// The connection type, with unknown values counting as serial.
    RTKSettings::ConnectionType effectiveConnectionType() const;

    /// What a session with a receiver of this type asks of it: the base station (none for passive
    /// input; compact corrections only where the family can send them), the link rate, and the
    /// operator's permission, for this one connection, to save settings in the receiver's flash.
    GPSSessionConfig sessionConfig(GPSType type, quint32 baudRate, bool allowPersistent) const;
};

/// How a configured base finds its position (the session's and the receiver's `activeBaseMode`).
enum BaseModeDefinition : int {
    BaseSurveyIn = 0,
    BaseFixed = 1,
    BaseReceiverAveraging = 2,
};
