#pragma once

// Several scripted vehicles behind one UDP source port, as aircraft behind one radio bridge. The
// vehicles send to the bridge's vehicle port (ScriptedVehicle::startUdp(vehiclePort())); the
// bridge passes their frames on to the station from one socket of its own, so the station sees
// every vehicle come from the same address and port and sends all of its frames back there. A
// frame from the station reaches each vehicle unless it is addressed to another system (a target
// system other than 0 and the vehicle's own), which is the check an autopilot on a shared radio
// makes before acting on a message.

#include "MAVLinkLib.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

class QUdpSocket;

class ScriptedVehicleSharedLink : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedVehicleSharedLink(QObject *parent = nullptr);

    /// Binds two ephemeral ports on 127.0.0.1, one towards the station's port, one towards the
    /// vehicles.
    bool start(quint16 stationPort, const QHostAddress &stationAddress = QHostAddress::LocalHost);
    /// The one source port the station sees.
    quint16 localPort() const;
    /// Where the vehicles send.
    quint16 vehiclePort() const;

private:
    void _readStation();
    void _readVehicles();
    void _deliver(const mavlink_message_t &message);

    QUdpSocket *_station = nullptr;
    QUdpSocket *_vehicles = nullptr;
    QHostAddress _stationAddress;
    quint16 _stationPort = 0;
    QHash<uint32_t, quint16> _vehicleEndpoints; ///< system id -> the vehicle's own UDP port
    mavlink_message_t _parseBuffer{};
    mavlink_status_t _parseStatus{};
};
