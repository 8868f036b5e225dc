#include "ScriptedVehicle.h"
#include "LinkManager.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <cstring>

ScriptedVehicle::ScriptedVehicle(QObject *parent)
    : ScriptedVehicle(Options(), parent)
{
}

ScriptedVehicle::ScriptedVehicle(const Options &options, QObject *parent)
    : QObject(parent)
    , _options(options)
    , _heartbeatTimer(new QTimer(this))
{
    _channel = LinkManager::instance()->allocateMavlinkChannel();
    if (mavlink_status_t *status = mavlink_get_channel_status(_channel)) {
        if (_options.mavlink1) {
            status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        } else {
            status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        }
    }
    _parseStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
    (void) connect(_heartbeatTimer, &QTimer::timeout, this, &ScriptedVehicle::sendHeartbeat);
}

ScriptedVehicle::~ScriptedVehicle()
{
    stop();
    if (LinkManager *manager = LinkManager::instance()) {
        manager->freeMavlinkChannel(_channel);
    }
}

bool ScriptedVehicle::startUdp(quint16 stationPort, const QHostAddress &stationAddress)
{
    _udp = new QUdpSocket(this);
    if (!_udp->bind(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _stationAddress = stationAddress;
    _stationPort = stationPort;
    (void) connect(_udp, &QUdpSocket::readyRead, this, &ScriptedVehicle::_readUdp);
    if (_options.heartbeatIntervalMs > 0) {
        _heartbeatTimer->start(_options.heartbeatIntervalMs);
    }
    return true;
}

bool ScriptedVehicle::startTcpServer(quint16 port)
{
    _tcpServer = new QTcpServer(this);
    if (!_tcpServer->listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    (void) connect(_tcpServer, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *socket = _tcpServer->nextPendingConnection()) {
            socket->setParent(this);
            _tcpClients.append(socket);
            (void) connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { _readTcp(socket); });
            (void) connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                _tcpClients.removeAll(socket);
                socket->deleteLater();
            });
            emit tcpClientConnected();
        }
    });
    if (_options.heartbeatIntervalMs > 0) {
        _heartbeatTimer->start(_options.heartbeatIntervalMs);
    }
    return true;
}

quint16 ScriptedVehicle::localPort() const
{
    if (_udp) {
        return _udp->localPort();
    }
    return _tcpServer ? _tcpServer->serverPort() : 0;
}

bool ScriptedVehicle::hasTcpClient() const
{
    return !_tcpClients.isEmpty();
}

void ScriptedVehicle::dropConnections()
{
    const QList<QTcpSocket *> clients = _tcpClients;
    _tcpClients.clear();
    for (QTcpSocket *socket : clients) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void ScriptedVehicle::stop()
{
    _heartbeatTimer->stop();
    dropConnections();
    if (_tcpServer) {
        _tcpServer->close();
    }
    if (_udp) {
        _udp->close();
    }
    if (_stream) {
        _stream->disconnect(this);
        _stream->close();
        _stream = nullptr;
    }
}

void ScriptedVehicle::skipSequence(int count)
{
    if (mavlink_status_t *status = mavlink_get_channel_status(_channel)) {
        status->current_tx_seq = static_cast<uint8_t>(status->current_tx_seq + count);
    }
}

void ScriptedVehicle::sendHeartbeat()
{
    mavlink_message_t message;
    const uint8_t baseMode = _armed ? 0x80 | 0x01 : 0x01;
    (void) mavlink_msg_heartbeat_pack_chan(_options.systemId, _options.componentId, _channel, &message, _options.mavType,
                                           _options.autopilot, baseMode, 0, 4);
    sendMessage(message);
}

void ScriptedVehicle::sendAttitude(float roll, float pitch, float yaw)
{
    mavlink_message_t message;
    (void) mavlink_msg_attitude_pack_chan(_options.systemId, _options.componentId, _channel, &message, 1000, roll, pitch, yaw, 0, 0, 0);
    sendMessage(message);
}

void ScriptedVehicle::sendStatusText(const QString &text, uint8_t severity)
{
    mavlink_message_t message;
    const QByteArray bytes = text.toUtf8().left(50);
    char buffer[51] = {};
    std::memcpy(buffer, bytes.constData(), bytes.size());
    (void) mavlink_msg_statustext_pack_chan(_options.systemId, _options.componentId, _channel, &message, severity, buffer, 0, 0);
    sendMessage(message);
}

void ScriptedVehicle::sendMessage(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    sendRaw(QByteArray(reinterpret_cast<const char *>(buffer), length));
}

void ScriptedVehicle::sendRaw(const QByteArray &bytes)
{
    if (_udp) {
        (void) _udp->writeDatagram(bytes, _stationAddress, _stationPort);
    }
    for (QTcpSocket *socket : std::as_const(_tcpClients)) {
        (void) socket->write(bytes);
    }
    if (_stream && _stream->isOpen()) {
        (void) _stream->write(bytes);
    }
}

void ScriptedVehicle::addHandler(uint32_t msgid, const Handler &handler)
{
    _handlers[msgid].append(handler);
}

int ScriptedVehicle::receivedCount(uint32_t msgid) const
{
    int count = 0;
    for (const mavlink_message_t &message : _received) {
        if (message.msgid == msgid) {
            ++count;
        }
    }
    return count;
}

void ScriptedVehicle::handleMessage(const mavlink_message_t &message)
{
    const auto it = _handlers.constFind(message.msgid);
    if (it == _handlers.cend()) {
        return;
    }
    const QList<Handler> handlers = it.value();
    for (const Handler &handler : handlers) {
        handler(*this, message);
    }
}

void ScriptedVehicle::_readUdp()
{
    while (_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _udp->receiveDatagram();
        _parse(datagram.data());
    }
}

void ScriptedVehicle::_readTcp(QTcpSocket *socket)
{
    _parse(socket->readAll());
}

void ScriptedVehicle::_parse(const QByteArray &bytes)
{
    _rawReceived.append(bytes);
    for (const char c : bytes) {
        mavlink_message_t message;
        const uint8_t result = mavlink_frame_char_buffer(&_parseBuffer, &_parseStatus, static_cast<uint8_t>(c), &message, nullptr);
        if (result == MAVLINK_FRAMING_OK) {
            _received.append(message);
            handleMessage(message);
            emit messageReceived(message);
        } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
            _parseStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
        }
    }
}
