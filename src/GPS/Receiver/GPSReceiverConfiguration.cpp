/*
 * Turns the stored settings into decisions, telling whether an edit needs a new connection and
 * what a session asks of the receiver it meets.
 */
#include "GPSReceiverConfiguration.h"

bool GPSReceiverConfiguration::sameConnection(const GPSReceiverConfiguration &other) const
{
    // Endpoint fields count whatever the connection type: editing the TCP host makes a difference
    // even on a serial link.
    return (role == other.role) && (manufacturer == other.manufacturer)
           && (baseStation.mode.index() == other.baseStation.mode.index())
           && (effectiveConnectionType() == other.effectiveConnectionType()) && (serialDevice == other.serialDevice)
           && (serialBaudRate == other.serialBaudRate) && (tcpHost == other.tcpHost) && (tcpPort == other.tcpPort)
           && (udpPort == other.udpPort) && (udpSender == other.udpSender) && (udpInterface == other.udpInterface);
}

RTKSettings::ConnectionType GPSReceiverConfiguration::effectiveConnectionType() const
{
    switch (connectionType) {
    case RTKSettings::Tcp:
    case RTKSettings::Udp:
        return connectionType;
    case RTKSettings::Serial:
    default:
        return RTKSettings::Serial;
    }
}

GPSSessionConfig GPSReceiverConfiguration::sessionConfig(GPSType type, quint32 baudRate, bool allowPersistent) const
{
    GPSSessionConfig session;
    if (type != GPSType::passive) {
        session.baseStation = baseStation;
        // Both the setting and the family must agree; passive input skips this and keeps the
        // session's default base station.
        session.baseStation.compactRtcm = baseStation.compactRtcm && GPSTypes::capabilities(type).compactObservations;
    }
    session.baudRate = baudRate;
    session.persistentConfiguration = allowPersistent;
    return session;
}
