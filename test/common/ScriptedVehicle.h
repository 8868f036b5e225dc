#pragma once

// A scripted MAVLink vehicle for tests. It speaks over UDP (to a station port) or as a TCP
// server (the station connects), sends heartbeats on a timer, answers what a test scripts
// with handlers per message id, and records what it receives (a count per message id and the
// last few thousand messages, so that a long run does not grow without end). This file is its core:
// transport, heartbeat, a simulated flight state with its telemetry stream, and two registries
// the protocol files fill: handlers per message id and handlers per MAV_CMD. As an autopilot does,
// it answers every command addressed to it: with its registered handler, with
// MAV_RESULT_UNSUPPORTED for one it does not know (ScriptedVehicleCommands adds the built-in
// flight commands and the scripted answers of a test). Each protocol lives in a file of its
// own (ScriptedVehicleCommands, ScriptedVehicleMessages, ScriptedVehicleAutopilot,
// ScriptedVehicleParameters, ScriptedVehicleMission, ...) and is installed on a vehicle by the
// test that needs it.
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

#include <atomic>
#include <functional>
#include <memory>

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
        int telemetryRateHz = 0;    ///< 0: no automatic telemetry stream
        /// Set: the autopilot's frames take their sequence numbers from this counter, which a
        /// telemetry stream sent for the same vehicle from another thread counts on too, so that
        /// the station sees one sender numbering its frames without gaps, as a real autopilot does.
        std::shared_ptr<std::atomic<uint8_t>> sharedSequence;
    };

    /// The simulated vehicle: where it is and what it does. Telemetry is sent from it.
    struct FlightState {
        double latitude = 47.397742;
        double longitude = 8.545594;
        double altitudeAmsl = 488.0;   ///< metres
        double homeAltitudeAmsl = 488.0;
        /// Where HOME_POSITION puts Home (kHomeLatitude/kHomeLongitude unless a vehicle moves it).
        double homeLatitude = 47.397742;
        double homeLongitude = 8.545594;
        double relativeAltitude = 0.0; ///< metres above home
        double targetRelativeAltitude = 0.0;
        double headingDeg = 0.0;
        double groundSpeed = 0.0;      ///< m/s
        double climbRate = 0.0;
        double orbitRadius = 0.0;      ///< >0: flies circles of this radius around the home point
        uint32_t customMode = 0;
        uint8_t systemStatus = 3;      ///< MAV_STATE_STANDBY
        double batteryVoltage = 16.4;
        int batteryRemaining = 100;    ///< percent
        uint8_t gpsFixType = 3;
        uint8_t satellites = 12;
        /// SYS_STATUS sensor words (MAV_SYS_STATUS_SENSOR bits).
        uint32_t sensorsPresent = 0x802F;   ///< gyro, accel, mag, baro, GPS, motor outputs
        uint32_t sensorsEnabled = 0x802F;
        uint32_t sensorsHealth = 0x802F;
        /// RC_CHANNELS values in use (µs); empty: no RC_CHANNELS.
        QList<uint16_t> rcChannels = {1500, 1500, 1100, 1500, 1800, 1000, 1500, 1500};
        /// Outputs in SERVO_OUTPUT_RAW (µs while armed, 1000 disarmed); 0: no SERVO_OUTPUT_RAW.
        int servoOutputs = 4;
        uint8_t vtolState = 0;         ///< MAV_VTOL_STATE, reported in EXTENDED_SYS_STATE
    };

    using Handler = std::function<void(ScriptedVehicle &vehicle, const mavlink_message_t &message)>;
    /// Decoded COMMAND_LONG or COMMAND_INT (x, y as degrees * 1e7 in param5/6 for COMMAND_INT).
    struct Command {
        uint16_t command = 0;
        float params[7] = {};
        int32_t x = 0;
        int32_t y = 0;
        bool isCommandInt = false;
        uint8_t frame = 0;
        uint8_t confirmation = 0;
        uint32_t senderSystem = 0;
        uint8_t senderComponent = 0;
    };
    /// Answer of a command handler: the MAV_RESULT to acknowledge with, or no answer at all.
    struct CommandReply {
        int result = 0;          ///< MAV_RESULT
        bool silent = false;     ///< send no COMMAND_ACK
        uint8_t progress = 0;
        int32_t resultParam2 = 0;
    };
    using CommandHandler = std::function<CommandReply(ScriptedVehicle &vehicle, const Command &command)>;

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
    bool armed() const { return _armed; }
    FlightState &flightState() { return _flight; }
    const FlightState &flightState() const { return _flight; }
    /// Starts (or, with 0, stops) the telemetry stream: attitude, position, GPS, battery, status.
    void setTelemetryRate(int hz);
    /// One round of the telemetry stream; moves the simulated vehicle by dtSeconds first.
    void sendTelemetry(double dtSeconds = 0.0);
    /// Flies the vehicle by dtSeconds in place of the built-in climb and circles, each round that
    /// it returns true (the mission flight does while the vehicle flies its mission, the return
    /// while it flies home). Guidances are asked in the order they were added; the first that flies
    /// the round ends it.
    using Guidance = std::function<bool(double dtSeconds)>;
    void addGuidance(const Guidance &guidance) { _guidances.append(guidance); }
    bool isArduPilot() const { return _options.autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA; }
    /// Where HOME_POSITION puts home by default (FlightState::homeLatitude/homeLongitude/homeAltitudeAmsl).
    static constexpr double kHomeLatitude = 47.397742;
    static constexpr double kHomeLongitude = 8.545594;
    bool isPX4() const { return _options.autopilot == MAV_AUTOPILOT_PX4; }
    /// The station the vehicle talks to (learnt from the station's frames; 255 before any).
    uint32_t stationSystemId() const { return _stationSystemId; }

    /// Command registry filled by the protocol files (one handler per MAV_CMD).
    void setCommandHandler(uint16_t command, const CommandHandler &handler) { _commandHandlers[command] = handler; }
    bool hasCommandHandler(uint16_t command) const { return _commandHandlers.contains(command); }
    CommandHandler commandHandler(uint16_t command) const { return _commandHandlers.value(command); }
    /// Messages the vehicle can send on request (MAV_CMD_REQUEST_MESSAGE). Called first with
    /// sendNow false (only: can the message be given?), then, after the acknowledgement, with true.
    using MessageProvider = std::function<bool(ScriptedVehicle &vehicle, const Command &request, bool sendNow)>;
    void setMessageProvider(uint32_t msgid, const MessageProvider &provider) { _messageProviders[msgid] = provider; }
    MessageProvider messageProvider(uint32_t msgid) const { return _messageProviders.value(msgid); }
    void sendCommandAck(const Command &command, int result, uint8_t progress = 0, int32_t resultParam2 = 0);
    /// The command of a COMMAND_LONG or COMMAND_INT addressed to this vehicle (its system and
    /// component, or either broadcast); false for any other message or addressee.
    bool commandOf(const mavlink_message_t &message, Command &command) const;
    /// Answers a command from the command registry, as the firmware does: the handler's reply (none
    /// where it is silent), MAV_RESULT_UNSUPPORTED where no handler takes the command.
    void answerCommand(const Command &command);
    /// Every command addressed to the vehicle is answered: when no message handler acknowledges it
    /// while the vehicle handles it, answerCommand() does. A handler that answers later, or keeps
    /// silent on purpose, takes the command being handled with this.
    void takeCommand() { _commandTaken = true; }
    /// Skips sequence numbers on the vehicle's channel (simulated losses).
    void skipSequence(int count);

    void sendHeartbeat();
    /// Packs with the vehicle's ids and channel: pack(systemId, componentId, channel, &message).
    template<typename Packer>
    void send(Packer &&pack)
    {
        mavlink_message_t message{};
        pack(_options.systemId, _options.componentId, _channel, &message);
        sendMessage(message);
    }
    /// RC_CHANNELS of flightState().rcChannels (also part of every telemetry round).
    void sendRcChannels();
    void sendAttitude(float roll = 0.1f, float pitch = 0.2f, float yaw = 0.3f);
    /// The simulated attitude now (radians, rad/s): the vehicle rocks gently while armed.
    struct Attitude {
        float roll = 0.0f;
        float pitch = 0.0f;
        float yaw = 0.0f;
        float rollSpeed = 0.0f;
        float pitchSpeed = 0.0f;
    };
    Attitude attitudeAt(uint32_t bootMs) const;
    /// ATTITUDE_QUATERNION and ATTITUDE_TARGET of the simulated attitude (sent when a station
    /// asks for them with MAV_CMD_SET_MESSAGE_INTERVAL, see ScriptedVehicleMessages).
    void sendAttitudeQuaternion();
    void sendAttitudeTarget();
    /// Sends an image with the image transmission protocol: DATA_TRANSMISSION_HANDSHAKE (type a
    /// MAVLINK_DATA_STREAM_TYPE), then the bytes in ENCAPSULATED_DATA packets of `payload` bytes.
    void sendImage(uint8_t type, uint16_t width, uint16_t height, const QByteArray &bytes, uint8_t payload = 253);
    /// One STATUSTEXT: the text's first 50 bytes (exactly 50: no terminating zero); id and
    /// chunkSeq mark a chunk of a longer text.
    void sendStatusText(const QString &text, uint8_t severity = 6, uint16_t id = 0, uint8_t chunkSeq = 0);
    /// Packs with mavlink_msg_*_pack_chan on channel() first; this serialises and sends. A
    /// message of another component of the vehicle gets that component's own sequence number
    /// (unless it is signed).
    void sendMessage(const mavlink_message_t &message);
    void sendRaw(const QByteArray &bytes);

    /// Called for every message of a given id (several handlers may share an id).
    void addHandler(uint32_t msgid, const Handler &handler);

    /// The messages received since the last clearReceived(), oldest first: at least the last
    /// receivedKept of them (older ones are dropped in batches).
    static constexpr qsizetype receivedKept = 4096;
    const QList<mavlink_message_t> &received() const { return _received; }
    /// Every message of the id received since the last clearReceived(), dropped ones included.
    int receivedCount(uint32_t msgid) const { return _receivedCounts.value(msgid, 0); }
    void clearReceived();
    /// Bytes exactly as they arrived since keeping was turned on, for tests that check the wire
    /// (kept only when asked: a vehicle of a long run would hold every byte).
    void setKeepsRawBytes(bool keeps) { _keepsRawBytes = keeps; }
    const QByteArray &rawReceived() const { return _rawReceived; }

signals:
    void messageReceived(const mavlink_message_t &message);
    /// Each telemetry round once the vehicle has moved by dtSeconds, before the round's messages
    /// are packed (what a protocol file changes then goes out with them).
    void roundFlown(double dtSeconds);
    void tcpClientConnected();

protected:
    /// Runs the handlers of the message's id; derived vehicles add protocol behaviour here.
    virtual void handleMessage(const mavlink_message_t &message);

private:
    void _installMessageCommands();
    void _telemetryTick();
    void _readUdp();
    void _readTcp(QTcpSocket *socket);
    void _parse(const QByteArray &bytes);
    void _numberForComponent(mavlink_message_t &message);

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
    QHash<uint32_t, int> _receivedCounts;
    bool _keepsRawBytes = false;
    QByteArray _rawReceived;
    QHash<uint32_t, QList<Handler>> _handlers;
    QHash<uint16_t, CommandHandler> _commandHandlers;
    QHash<uint32_t, MessageProvider> _messageProviders;
    int _commandInHand = -1;     ///< MAV_CMD of the command being handled; -1 while none is
    bool _commandTaken = false;  ///< the command in hand is answered, or taken by a handler
    FlightState _flight;
    QList<Guidance> _guidances;
    QTimer *_telemetryTimer = nullptr;
    qint64 _lastTelemetryMs = 0;
    uint32_t _stationSystemId = 255;
    QIODevice *_stream = nullptr;  ///< serial or other byte stream, see attachStream
    QHash<uint8_t, uint8_t> _componentSequences;  ///< next sequence number of the other components
};
