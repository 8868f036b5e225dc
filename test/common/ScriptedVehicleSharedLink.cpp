/*
 * Relays MAVLink traffic between a station and several scripted vehicles over two local UDP
 * sockets. Frames from the vehicles teach the relay which port belongs to which system id, and
 * that table steers the station's frames back. start() has to succeed before traffic flows, and a
 * vehicle gets nothing from the station until one of its own frames has been seen.
 */
#include "ScriptedVehicleSharedLink.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

ScriptedVehicleSharedLink::ScriptedVehicleSharedLink(QObject *parent)
    : QObject(parent)
{
}

bool ScriptedVehicleSharedLink::start(quint16 stationPort, const QHostAddress &stationAddress)
{
    _station = new QUdpSocket(this);
    _vehicles = new QUdpSocket(this);
    if (!_station->bind(QHostAddress::LocalHost, 0) || !_vehicles->bind(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _stationAddress = stationAddress;
    _stationPort = stationPort;
    (void) connect(_station, &QUdpSocket::readyRead, this, &ScriptedVehicleSharedLink::_readStation);
    (void) connect(_vehicles, &QUdpSocket::readyRead, this, &ScriptedVehicleSharedLink::_readVehicles);
    return true;
}

quint16 ScriptedVehicleSharedLink::localPort() const
{
    return _station ? _station->localPort() : 0;
}

quint16 ScriptedVehicleSharedLink::vehiclePort() const
{
    return _vehicles ? _vehicles->localPort() : 0;
}

void ScriptedVehicleSharedLink::_readVehicles()
{
    while (_vehicles->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _vehicles->receiveDatagram();
        // A scripted vehicle sends whole frames, one per datagram: the first names its sender.
        mavlink_message_t buffer{};
        // The parser starts fresh for each datagram, so a broken frame from one vehicle cannot
        // spoil the next datagram.
        mavlink_status_t status{};
        for (const char c : datagram.data()) {
            mavlink_message_t message;
            if (mavlink_frame_char_buffer(&buffer, &status, static_cast<uint8_t>(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
                // A later frame with the same system id replaces the port, so a vehicle that
                // returns on a new port is still reached.
                _vehicleEndpoints.insert(message.sysid, static_cast<quint16>(datagram.senderPort()));
                break;
            }
        }
        (void) _station->writeDatagram(datagram.data(), _stationAddress, _stationPort);
    }
}

void ScriptedVehicleSharedLink::_readStation()
{
    while (_station->hasPendingDatagrams()) {
        const QByteArray bytes = _station->receiveDatagram().data();
        for (const char c : bytes) {
            mavlink_message_t message;
            // The parser state lives in members, so a frame split over two datagrams is still put
            // together.
            const uint8_t result = mavlink_frame_char_buffer(&_parseBuffer, &_parseStatus, static_cast<uint8_t>(c), &message, nullptr);
            if (result == MAVLINK_FRAMING_OK) {
                _deliver(message);
            } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
                // After a bad checksum or signature, parsing resumes at the next start byte.
                _parseStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
            }
        }
    }
}

void ScriptedVehicleSharedLink::_deliver(const mavlink_message_t &message)
{
    uint8_t frame[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(frame, &message);
    const QByteArray bytes(reinterpret_cast<const char *>(frame), length);
    const uint32_t target = mavlink_msg_target_system(&message);
    for (auto it = _vehicleEndpoints.cbegin(); it != _vehicleEndpoints.cend(); ++it) {
        // With systems 1 and 2 known, target 0 goes to both, target 2 to the second alone and
        // target 3 to neither.
        if ((target == 0) || (target == it.key())) {
            (void) _vehicles->writeDatagram(bytes, QHostAddress::LocalHost, it.value());
        }
    }
}
