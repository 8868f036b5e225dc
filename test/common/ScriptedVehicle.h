#pragma once

// A scripted MAVLink vehicle for tests. It speaks over UDP (to a station port) or as a TCP
// server (the station connects), sends heartbeats on a timer, answers what a test scripts
// with handlers per message id, and records everything it receives. Tests of later subsystems
// extend it with handlers (parameters, mission, commands, FTP) or by deriving and overriding
// handleMessage.
//
// Messages are packed on a MAVLink channel of its own, taken from the link manager's
// allocator, so its sequence numbers and MAVLink version are independent of the station's
// links.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

#include <functional>

class QIODevice;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

class ScriptedVehicle : public QObject
{
    Q_OBJECT

public:
    struct Options {
        uint32_t systemId = 1;
        uint8_t componentId = 1;
        uint8_t mavType = 2;        ///< MAV_TYPE_QUADROTOR
        uint8_t autopilot = 3;      ///< MAV_AUTOPILOT_ARDUPILOTMEGA
        bool mavlink1 = false;      ///< send MAVLink 1 frames
        int heartbeatIntervalMs = 1000;  ///< 0: no automatic heartbeats
    };

    using Handler = std::function<void(ScriptedVehicle &vehicle, const mavlink_message_t &message)>;

    explicit ScriptedVehicle(QObject *parent = nullptr);
    explicit ScriptedVehicle(const Options &options, QObject *parent = nullptr);
    ~ScriptedVehicle() override;

    const Options &options() const { return _options; }
    uint8_t channel() const { return _channel; }

    /// UDP: binds an ephemeral port on 127.0.0.1 and sends to the station's port there.
    bool startUdp(quint16 stationPort, const QHostAddress &stationAddress = QHostAddress::LocalHost);
    /// TCP: listens on 127.0.0.1 (port 0 picks a free one); the station connects.
    bool startTcpServer(quint16 port = 0);
    /// Serial: opens a serial device (for example one end of a socat pseudo-terminal pair) and
    /// speaks over it (ScriptedVehicleSerial.cpp).
    bool startSerial(const QString &devicePath, qint32 baud = 115200);
    /// Speaks over an already open byte stream (any QIODevice; the vehicle does not own it).
    void attachStream(QIODevice *device);
    /// The UDP socket's or TCP server's local port.
    quint16 localPort() const;
    /// Closes every connection (TCP clients are dropped, the server keeps listening).
    void dropConnections();
    /// Closes everything and stops the heartbeat.
    void stop();
    bool hasTcpClient() const;

    void setArmed(bool armed) { _armed = armed; }
    /// Skips sequence numbers on the vehicle's channel (simulated losses).
    void skipSequence(int count);

    void sendHeartbeat();
    void sendAttitude(float roll = 0.1f, float pitch = 0.2f, float yaw = 0.3f);
    void sendStatusText(const QString &text, uint8_t severity = 6);
    /// Packs with mavlink_msg_*_pack_chan on channel() first; this serialises and sends.
    void sendMessage(const mavlink_message_t &message);
    void sendRaw(const QByteArray &bytes);

    /// Called for every message of a given id (several handlers may share an id).
    void addHandler(uint32_t msgid, const Handler &handler);

    const QList<mavlink_message_t> &received() const { return _received; }
    int receivedCount(uint32_t msgid) const;
    void clearReceived() { _received.clear(); }
    /// Bytes exactly as they arrived, for tests that check the wire.
    const QByteArray &rawReceived() const { return _rawReceived; }

signals:
    void messageReceived(const mavlink_message_t &message);
    void tcpClientConnected();

protected:
    /// Runs the handlers of the message's id; derived vehicles add protocol behaviour here.
    virtual void handleMessage(const mavlink_message_t &message);

private:
    void _readUdp();
    void _readTcp(QTcpSocket *socket);
    void _parse(const QByteArray &bytes);

    Options _options;
    uint8_t _channel = 255;
    bool _armed = false;
    QUdpSocket *_udp = nullptr;
    QHostAddress _stationAddress;
    quint16 _stationPort = 0;
    QTcpServer *_tcpServer = nullptr;
    QList<QTcpSocket *> _tcpClients;
    QTimer *_heartbeatTimer = nullptr;
    mavlink_message_t _parseBuffer{};
    mavlink_status_t _parseStatus{};
    QList<mavlink_message_t> _received;
    QByteArray _rawReceived;
    QHash<uint32_t, QList<Handler>> _handlers;
    QIODevice *_stream = nullptr;  ///< serial or other byte stream, see attachStream
};
