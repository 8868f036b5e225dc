#pragma once

#include <QtCore/QTimer>
#include <QtNetwork/QSslSocket>

#include "DroviMqttPacketReader.h"
#include "DroviMqttText.h"
#include "MOXLoggingCategory.h"
#include "MqttNetworkInterface.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMqttTransportLog)

/// The network layer under the MQTT bridge's client: one plain or TLS socket (TLS always with
/// peer verification, 1.2 or later) that frames the broker's bytes itself, accepts only what a
/// subscribe-only QoS 0 connection can legitimately receive, bounds every buffer, and on any
/// violation stops the connection and reports one translated message through failed().
///
/// One object serves one connection attempt; the client that it is handed to owns it.
class DroviMqttTransport : public QMQTT::NetworkInterface
{
    Q_OBJECT

public:
    static constexpr int packetTimeoutMs = 10000;
    static constexpr qint64 maximumUnsentBytes = 1048576;
    static constexpr int packetsPerTurn = 64;
    static constexpr int closeTimeoutMs = 1000;

    DroviMqttTransport(bool tls, const QSslConfiguration &configuration);
    ~DroviMqttTransport() override;

    void sendFrame(const QMQTT::Frame &frame) override;
    bool isConnectedToHost() const override;
    bool autoReconnect() const override { return false; }
    void setAutoReconnect(bool) override {}
    int autoReconnectInterval() const override { return 0; }
    void setAutoReconnectInterval(int) override {}
    QAbstractSocket::SocketState state() const override { return _socket.state(); }
    void ignoreSslErrors() override {}
    void ignoreSslErrors(const QList<QSslError> &) override {}
    QSslConfiguration sslConfiguration() const override { return _socket.sslConfiguration(); }
    void setSslConfiguration(const QSslConfiguration &configuration) override;
    void connectToHost(const QString &hostName, quint16 port) override;
    void connectToHost(const QHostAddress &host, quint16 port) override;
    /// Stops at once: unsent data is discarded (the bridge's stop and every failure).
    void disconnectFromHost() override;
    /// Stops receiving and closes once the unsent data has been written, aborting after
    /// closeTimeoutMs if the server does not take it.
    void disconnectAfterSending() override;

    /// How long a started incoming packet may take to arrive in full (packetTimeoutMs unless a
    /// test shortens it).
    void setPacketTimeout(int milliseconds) { _packetTimer.setInterval(milliseconds); }
    int packetTimeout() const { return _packetTimer.interval(); }
    bool stopped() const { return _stopped; }

signals:
    void failed(const QString &message);

private:
    /// Writes a packet that carries a secret so that no copy of it stays in a buffer the
    /// station owns (without TLS); false when it could not be written.
    bool _writeSecret(const QByteArray &wire);
    void _receive();
    void _fail(const QString &message);
    void _stop();
    void _onSocketConnected();
    void _onSocketEncrypted();
    void _onSocketDisconnected();
    void _onSocketError(QAbstractSocket::SocketError error);

    QSslSocket _socket;
    QTimer _packetTimer;
    QTimer _closeTimer;
    QByteArray _receiveBuffer;
    bool _tls = false;
    bool _stopped = true;
    DroviMqttPacketReader _reader;
    bool _receiveQueued = false;
};
