/*
 * Runs the client side of MQTT on top of a NetworkInterface. When the network reports connected,
 * the client sends CONNECT; only an accepting CONNACK sets _connected, which subscribe() requires
 * and which starts the keep-alive timer. Incoming frames are sorted by type in _onFrame() and
 * leave as signals. The password lives from its setting until the server accepts it or the client
 * is destroyed, so a new attempt after an accepted one needs it set again.
 */
#include "MqttClient.h"

#include "DroviMqttSecret.h"

MOX_LOGGING_CATEGORY(MqttClientLog, "Drovi.Mqtt.Client")

namespace QMQTT {

namespace {

ClientError socketClientError(QAbstractSocket::SocketError socketError)
{
    // Qt numbers its socket errors from 0 for ConnectionRefusedError, with -1 for an unknown one,
    // so the shift gives 1 and 0. What falls outside the known range becomes UnknownError.
    const int value = int(socketError) + 1;
    if ((value < int(SocketConnectionRefusedError)) || (value > int(SocketTemporaryError))) {
        return UnknownError;
    }
    return ClientError(value);
}

} // namespace

Client::Client(NetworkInterface *network, const QHostAddress &host, quint16 port, QObject *parent)
    : QObject(parent)
    , _network(network)
    , _host(host)
    , _port(port)
{
    _keepAliveTimer.setSingleShot(false);
    connect(&_keepAliveTimer, &QTimer::timeout, this, &Client::_onKeepAliveTick);
    if (!_network) {
        return;
    }
    _network->setParent(this);
    connect(_network, &NetworkInterface::connected, this, &Client::_onNetworkConnected);
    connect(_network, &NetworkInterface::received, this, &Client::_onFrame);
    // No SUBACK or ping answer can arrive after this, so the waiting topics and the open ping are
    // dropped with the connection.
    connect(_network, &NetworkInterface::disconnected, this, [this]() {
        _connected = false;
        _pingOutstanding = false;
        _keepAliveTimer.stop();
        _pendingSubscriptions.clear();
        emit disconnected();
    });
    connect(_network, &NetworkInterface::error, this, [this](QAbstractSocket::SocketError socketError) {
        emit error(socketClientError(socketError));
    });
}

Client::~Client()
{
    // The network interface is a child and goes with the client; its signals must not reach a
    // half-destroyed client.
    if (_network) {
        _network->disconnect(this);
    }
    clearPassword();
}

void Client::clearPassword()
{
    (void) DroviMqttSecret::wipe(_password);
}

void Client::setAutoReconnect(bool autoReconnect)
{
    if (_network) {
        _network->setAutoReconnect(autoReconnect);
    }
}

bool Client::isConnectedToHost() const
{
    return _connected && _network && _network->isConnectedToHost();
}

void Client::connectToHost()
{
    if (!_network) {
        return;
    }
    _connected = false;
    _pingOutstanding = false;
    // A host name wins over the address given to the constructor.
    if (_hostName.isEmpty()) {
        _network->connectToHost(_host, _port);
    } else {
        _network->connectToHost(_hostName, _port);
    }
}

void Client::disconnectFromHost()
{
    _keepAliveTimer.stop();
    if (!_network) {
        return;
    }
    // Asks the socket rather than _connected, so DISCONNECT is also sent while CONNACK is still
    // awaited. Before the link is ready there is nothing to say, and the network is stopped at
    // once.
    const bool sayGoodbye = _network->isConnectedToHost();
    if (sayGoodbye) {
        _send(Frame(quint8(Disconnect << 4), QByteArray()));
    }
    _connected = false;
    // The DISCONNECT must reach the server, or it takes the end for a lost connection.
    if (sayGoodbye) {
        _network->disconnectAfterSending();
    } else {
        _network->disconnectFromHost();
    }
}

quint16 Client::subscribe(const QString &topic, quint8 qos)
{
    if (!_network || !_connected) {
        return 0;
    }
    _lastPacketId = quint16(_lastPacketId + 1);
    // MQTT forbids packet id 0, and 0 is also this method's failure result, so 65535 is followed
    // by 1.
    if (_lastPacketId == 0) {
        _lastPacketId = 1;
    }
    QByteArray data;
    appendUint16(data, _lastPacketId);
    appendField(data, topic.toUtf8());
    data.append(char(qos & 0x03));
    // Stored before sending, so _onSuback() can turn the id back into its topic.
    _pendingSubscriptions.insert(_lastPacketId, topic);
    // MQTT fixes the low four bits of SUBSCRIBE to 2, which makes the header 0x82.
    _send(Frame(quint8((Subscribe << 4) | 0x02), data));
    return _lastPacketId;
}

quint16 Client::publish(const Message &message)
{
    if (!_network) {
        return 0;
    }
    // The packet goes out at QoS 0 whatever the message asks for, so it carries no packet id and
    // the result is 0.
    QByteArray data;
    appendField(data, message.topic().toUtf8());
    data.append(message.payload());
    _send(Frame(quint8((Publish << 4) | (message.retain() ? 0x01 : 0x00)), data));
    return 0;
}

void Client::_send(const Frame &frame)
{
    if (_network) {
        _network->sendFrame(frame);
    }
}

QByteArray Client::_connectPayload() const
{
    QByteArray data;
    appendField(data, QByteArrayLiteral("MQTT"));
    data.append(char(_version));
    // The flags announce which fields follow: clean session with user name and password gives
    // 0xC2. A password without a user name is left out, as MQTT 3.1.1 does not allow it.
    quint8 flags = _cleanSession ? 0x02 : 0x00;
    if (!_username.isEmpty()) {
        flags |= 0x80;
        if (!_password.isEmpty()) {
            flags |= 0x40;
        }
    }
    data.append(char(flags));
    appendUint16(data, _keepAliveSeconds);
    // The server reads these fields by position: client id, then user name, then password.
    appendField(data, _clientId.toUtf8());
    if (flags & 0x80) {
        appendField(data, _username.toUtf8());
    }
    if (flags & 0x40) {
        appendField(data, _password);
    }
    return data;
}

void Client::_onNetworkConnected()
{
    QByteArray payload = _connectPayload();
    _send(Frame(quint8(Connect << 4), payload));
    // The packet holds the password: the sent copy is not kept.
    (void) DroviMqttSecret::wipe(payload);
}

void Client::_onFrame(const Frame &frame)
{
    switch (frame.type()) {
    case Connack:
        _onConnack(frame.data());
        break;
    case Suback:
        _onSuback(frame.data());
        break;
    case Publish:
        _onPublish(frame);
        break;
    case Pingresp:
        _pingOutstanding = false;
        emit pingresp();
        break;
    default:
        qCDebug(MqttClientLog) << "ignored packet type" << frame.type();
        break;
    }
}

void Client::_onConnack(const QByteArray &data)
{
    if (data.size() < 2) {
        return;
    }
    // Byte 0 holds the acknowledge flags, byte 1 the return code.
    const quint8 code = quint8(data.at(1));
    if (code != 0) {
        // CONNACK codes 1 to 5 map onto the MQTT errors in their order.
        const int value = int(MqttUnacceptableProtocolVersionError) + int(code) - 1;
        emit error((code <= 5) ? ClientError(value) : UnknownError);
        return;
    }
    // Set before connected() is emitted, so a slot can subscribe right away.
    _connected = true;
    // The broker has taken the password; this client never reconnects with it.
    clearPassword();
    _pingOutstanding = false;
    if (_keepAliveSeconds > 0) {
        _keepAliveTimer.start(int(_keepAliveSeconds) * 1000);
    }
    emit connected();
}

void Client::_onSuback(const QByteArray &data)
{
    if (data.size() < 3) {
        return;
    }
    const quint16 id = readUint16(data, 0);
    // take() removes the entry; an id that is not waiting yields an empty topic. One return code
    // is enough because subscribe() sends one topic per packet.
    const QString topic = _pendingSubscriptions.take(id);
    emit subscribed(topic, quint8(data.at(2)));
}

void Client::_onPublish(const Frame &frame)
{
    const QByteArray &data = frame.data();
    if (data.size() < 2) {
        return;
    }
    const quint16 topicLength = readUint16(data, 0);
    // The length comes from the server and must not point past the data. With a topic of 3 bytes,
    // the payload starts at offset 5 for QoS 0 and at 7 otherwise.
    if (data.size() < 2 + qsizetype(topicLength)) {
        return;
    }
    const quint8 qos = quint8((frame.header() >> 1) & 0x03);
    qsizetype offset = 2 + topicLength;
    quint16 id = 0;
    if (qos > 0) {
        // Only QoS 0 is subscribed; a packet id is skipped so the payload stays right.
        if (data.size() < offset + 2) {
            return;
        }
        id = readUint16(data, offset);
        offset += 2;
    }
    const QString topic = QString::fromUtf8(data.constData() + 2, topicLength);
    // Bit 0 of the header is retain and bit 3 is duplicate: 0x31 is a retained message at QoS 0.
    emit received(Message(id, topic, data.mid(offset), qos, (frame.header() & 0x01) != 0, (frame.header() & 0x08) != 0));
}

void Client::_onKeepAliveTick()
{
    if (!_connected) {
        _keepAliveTimer.stop();
        return;
    }
    // The ping of the previous tick is still unanswered. With a 60 second keep-alive, a ping sent
    // at 60 is reported missing at 120; closing the connection is left to whoever handles the
    // error.
    if (_pingOutstanding) {
        _keepAliveTimer.stop();
        emit error(MqttNoPingResponse);
        return;
    }
    _pingOutstanding = true;
    _send(Frame(quint8(Pingreq << 4), QByteArray()));
}

} // namespace QMQTT
