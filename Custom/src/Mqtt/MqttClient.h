#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>

#include "MOXLoggingCategory.h"
#include "MqttMessage.h"
#include "MqttNetworkInterface.h"

MOX_DECLARE_LOGGING_CATEGORY(MqttClientLog)

namespace QMQTT {

enum ProtocolVersion : quint8 {
    V3_1_1 = 4,
};

/// Errors the client reports. Values 0 to 23 are socket errors (QAbstractSocket::SocketError
/// plus one; 0 an unknown socket error); MQTT errors start at 65536, the first five in the order
/// of the CONNACK refusal codes 1 to 5.
enum ClientError {
    UnknownError = 0,
    SocketConnectionRefusedError,
    SocketRemoteHostClosedError,
    SocketHostNotFoundError,
    SocketAccessError,
    SocketResourceError,
    SocketTimeoutError,
    SocketDatagramTooLargeError,
    SocketNetworkError,
    SocketAddressInUseError,
    SocketAddressNotAvailableError,
    SocketUnsupportedSocketOperationError,
    SocketUnfinishedSocketOperationError,
    SocketProxyAuthenticationRequiredError,
    SocketSslHandshakeFailedError,
    SocketProxyConnectionRefusedError,
    SocketProxyConnectionClosedError,
    SocketProxyConnectionTimeoutError,
    SocketProxyNotFoundError,
    SocketProxyProtocolError,
    SocketOperationError,
    SocketSslInternalError,
    SocketSslInvalidUserDataError,
    SocketTemporaryError,
    MqttUnacceptableProtocolVersionError = 1 << 16,
    MqttIdentifierRejectedError,
    MqttServerUnavailableError,
    MqttBadUserNameOrPasswordError,
    MqttNotAuthorizedError,
    MqttNoPingResponse,
};

/// A small MQTT 3.1.1 client: CONNECT, SUBSCRIBE, PUBLISH at QoS 0 in both directions,
/// keep-alive pings, DISCONNECT. It runs over a NetworkInterface, which it owns, and has no
/// automatic reconnection. GUI thread only.
class Client : public QObject
{
    Q_OBJECT

public:
    Client(NetworkInterface *network, const QHostAddress &host, quint16 port, QObject *parent = nullptr);
    ~Client() override;

    void setHostName(const QString &hostName) { _hostName = hostName; }
    QString hostName() const { return _hostName; }
    quint16 port() const { return _port; }
    void setClientId(const QString &clientId) { _clientId = clientId; }
    QString clientId() const { return _clientId; }
    void setVersion(ProtocolVersion version) { _version = version; }
    void setCleanSession(bool cleanSession) { _cleanSession = cleanSession; }
    /// Keeps the client's network interface from reconnecting; this client never reconnects.
    void setAutoReconnect(bool autoReconnect);
    /// Seconds between pings while connected; 0 turns pinging off. A ping left unanswered until
    /// the next one is due is reported as MqttNoPingResponse.
    void setKeepAlive(quint16 seconds) { _keepAliveSeconds = seconds; }
    quint16 keepAlive() const { return _keepAliveSeconds; }
    void setUsername(const QString &username) { _username = username; }
    void setPassword(const QByteArray &password) { _password = password; }
    QByteArray password() const { return _password; }
    /// Overwrites the client's copy of the password and forgets it (the broker has taken it, or
    /// the connection ended).
    void clearPassword();

    bool isConnectedToHost() const;
    NetworkInterface *network() const { return _network; }

public slots:
    void connectToHost();
    /// Sends DISCONNECT when connected and closes the network interface.
    void disconnectFromHost();
    /// Subscribes to one topic; returns the packet id, 0 when nothing could be sent.
    quint16 subscribe(const QString &topic, quint8 qos = 0);
    /// Publishes at QoS 0 (other QoS values are sent as 0); returns 0.
    quint16 publish(const QMQTT::Message &message);

signals:
    void connected();
    void disconnected();
    void error(QMQTT::ClientError error);
    void subscribed(const QString &topic, quint8 qos);
    void received(const QMQTT::Message &message);
    void pingresp();

private:
    void _onNetworkConnected();
    void _onFrame(const QMQTT::Frame &frame);
    void _onConnack(const QByteArray &data);
    void _onSuback(const QByteArray &data);
    void _onPublish(const Frame &frame);
    void _onKeepAliveTick();
    void _send(const Frame &frame);
    QByteArray _connectPayload() const;

    QPointer<NetworkInterface> _network;
    QHostAddress _host;
    QString _hostName;
    quint16 _port = 0;
    QString _clientId;
    ProtocolVersion _version = V3_1_1;
    bool _cleanSession = true;
    quint16 _keepAliveSeconds = 60;
    QString _username;
    QByteArray _password;
    bool _connected = false;
    bool _pingOutstanding = false;
    quint16 _lastPacketId = 0;
    QHash<quint16, QString> _pendingSubscriptions;
    QTimer _keepAliveTimer;
};

} // namespace QMQTT
