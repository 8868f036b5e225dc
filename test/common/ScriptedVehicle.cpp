/*
 * Plays a MAVLink vehicle for tests: it sends heartbeats and telemetry from a small simulated
 * flight state and answers what the station sends. Incoming bytes from UDP or TCP end in _parse(),
 * which records each whole frame and hands it to handleMessage(); handlers see it first, and a
 * command that none of them acknowledged goes on to answerCommand(). Outgoing messages pass
 * through sendMessage(), which settles the sequence number, and sendRaw(), which writes to each
 * open transport. The flight state moves only in sendTelemetry(), so the time step given there
 * sets the pace of the flight.
 */
#include "ScriptedVehicle.h"
#include "LinkManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <algorithm>
#include <cstring>

namespace {
// What the vehicle sends by itself: its heartbeat and the rounds of its telemetry stream.
const QSet<uint32_t> kStreamedMessages = {
    MAVLINK_MSG_ID_HEARTBEAT,        MAVLINK_MSG_ID_SYS_STATUS,          MAVLINK_MSG_ID_GPS_RAW_INT,      MAVLINK_MSG_ID_ATTITUDE,
    MAVLINK_MSG_ID_GLOBAL_POSITION_INT, MAVLINK_MSG_ID_RC_CHANNELS,      MAVLINK_MSG_ID_SERVO_OUTPUT_RAW, MAVLINK_MSG_ID_VFR_HUD,
    MAVLINK_MSG_ID_BATTERY_STATUS,   MAVLINK_MSG_ID_EXTENDED_SYS_STATE,  MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT, MAVLINK_MSG_ID_HOME_POSITION,
};
} // namespace

ScriptedVehicle::ScriptedVehicle(QObject *parent)
    : ScriptedVehicle(Options(), parent)
{
}

ScriptedVehicle::ScriptedVehicle(const Options &options, QObject *parent)
    : QObject(parent)
    , _options(options)
    , _heartbeatTimer(new QTimer(this))
    , _telemetryTimer(new QTimer(this))
{
    // PX4 keeps the main mode in bits 16 to 23 and the sub mode in bits 24 to 31, so main mode 4
    // with sub mode 3 gives 0x03040000.
    _flight.customMode = (_options.autopilot == MAV_AUTOPILOT_PX4) ? (4u << 16) | (3u << 24) : 0;  // PX4 AUTO.LOITER, ArduPilot STABILIZE
    (void) connect(_telemetryTimer, &QTimer::timeout, this, &ScriptedVehicle::_telemetryTick);
    // A MAVLink channel holds the sequence counter, the output flags and the signing state. With
    // one of its own the vehicle counts its frames apart from the station's links; the destructor
    // gives it back.
    _channel = LinkManager::instance()->allocateMavlinkChannel();
    // The flag is set or cleared explicitly, so the protocol version sent does not depend on the
    // flags the channel came with.
    if (mavlink_status_t *status = mavlink_get_channel_status(_channel)) {
        if (_options.mavlink1) {
            status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        } else {
            status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        }
    }
    _parseStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
    (void) connect(_heartbeatTimer, &QTimer::timeout, this, &ScriptedVehicle::sendHeartbeat);
    _installMessageCommands();
}

ScriptedVehicle::~ScriptedVehicle()
{
    // The timers have to be quiet and the sockets closed before the channel is freed, as each
    // message is packed on that channel.
    stop();
    if (LinkManager *manager = LinkManager::instance()) {
        manager->freeMavlinkChannel(_channel);
    }
}

bool ScriptedVehicle::startUdp(quint16 stationPort, const QHostAddress &stationAddress)
{
    _udp = new QUdpSocket(this);
    // Port 0 lets the system pick a free port, so several vehicles can run side by side;
    // localPort() tells which one it became. When the bind fails, no timer is started.
    if (!_udp->bind(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _stationAddress = stationAddress;
    _stationPort = stationPort;
    (void) connect(_udp, &QUdpSocket::readyRead, this, &ScriptedVehicle::_readUdp);
    // An interval of 0 or less leaves the vehicle silent until a test calls sendHeartbeat()
    // itself.
    if (_options.heartbeatIntervalMs > 0) {
        _heartbeatTimer->start(_options.heartbeatIntervalMs);
    }
    setTelemetryRate(_options.telemetryRateHz);
    return true;
}

// Listens on the loopback address for the station to connect, and starts the heartbeats at once,
// with or without a client. The telemetry timer is not started here, unlike in startUdp();
// setTelemetryRate() does that.
bool ScriptedVehicle::startTcpServer(quint16 port)
{
    _tcpServer = new QTcpServer(this);
    if (!_tcpServer->listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    (void) connect(_tcpServer, &QTcpServer::newConnection, this, [this]() {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket *socket = _tcpServer->nextPendingConnection()) {
            // A pending socket is a child of the server; as a child of the vehicle it no longer
            // depends on the server's lifetime.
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
    // The member list is emptied first and the loop works on a copy, so hasTcpClient() is already
    // false while the sockets are being aborted.
    const QList<QTcpSocket *> clients = _tcpClients;
    _tcpClients.clear();
    for (QTcpSocket *socket : clients) {
        // abort() makes the socket emit disconnected; without this line the lambda from
        // startTcpServer() would run in the middle of the loop.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void ScriptedVehicle::stop()
{
    _heartbeatTimer->stop();
    _telemetryTimer->stop();
    dropConnections();
    if (_tcpServer) {
        _tcpServer->close();
    }
    if (_udp) {
        _udp->close();
    }
    // The stream is closed and forgotten but not deleted here. Its signals are cut first, so that
    // closing it does not call back into the vehicle.
    if (_stream) {
        _stream->disconnect(this);
        _stream->close();
        _stream = nullptr;
    }
}

// Makes the station see `count` lost frames: the next frame's number jumps ahead by that many. The
// counter is 8 bits wide and wraps, so 254 skipped by 5 becomes 3.
void ScriptedVehicle::skipSequence(int count)
{
    if (mavlink_status_t *status = mavlink_get_channel_status(_channel)) {
        status->current_tx_seq = static_cast<uint8_t>(status->current_tx_seq + count);
    }
}

void ScriptedVehicle::sendHeartbeat()
{
    mavlink_message_t message;
    // 0x01 says that the custom mode field is valid and 0x80 that the vehicle is armed, so an
    // armed vehicle sends 0x81. Armed also reports the active state, whatever systemStatus holds.
    const uint8_t baseMode = _armed ? 0x80 | 0x01 : 0x01;
    (void) mavlink_msg_heartbeat_pack_chan(_options.systemId, _options.componentId, _channel, &message, _options.mavType,
                                           _options.autopilot, baseMode, _flight.customMode,
                                           _armed ? MAV_STATE_ACTIVE : _flight.systemStatus);
    sendMessage(message);
}

void ScriptedVehicle::sendAttitude(float roll, float pitch, float yaw)
{
    mavlink_message_t message;
    (void) mavlink_msg_attitude_pack_chan(_options.systemId, _options.componentId, _channel, &message, 1000, roll, pitch, yaw, 0, 0, 0);
    sendMessage(message);
}

void ScriptedVehicle::sendStatusText(const QString &text, uint8_t severity, uint16_t id, uint8_t chunkSeq)
{
    mavlink_message_t message;
    // The message's text field holds 50 bytes, and the cut counts UTF-8 bytes, not characters. A
    // longer text takes several calls with the same non-zero id and chunkSeq 0, 1, 2 and so on.
    const QByteArray bytes = text.toUtf8().left(50);
    char buffer[51] = {};
    std::memcpy(buffer, bytes.constData(), bytes.size());
    (void) mavlink_msg_statustext_pack_chan(_options.systemId, _options.componentId, _channel, &message, severity, buffer, id, chunkSeq);
    sendMessage(message);
}

void ScriptedVehicle::sendMessage(const mavlink_message_t &message)
{
    // Notes that the command handleMessage() is working on has been acknowledged by a handler,
    // which keeps answerCommand() from sending a second answer. An acknowledgement from another
    // component or for another command does not count.
    if ((_commandInHand >= 0) && (message.msgid == MAVLINK_MSG_ID_COMMAND_ACK) && (message.compid == _options.componentId)
        && (mavlink_msg_command_ack_get_command(&message) == _commandInHand)) {
        _commandTaken = true;
    }
    mavlink_message_t frame = message;
    // A signed frame keeps the number it was packed with, since the signature covers the header
    // and a new number would invalidate it. Unsigned frames of another component of this vehicle
    // get that component's count; the rest take the shared count if there is one.
    if ((frame.sysid == _options.systemId) && (frame.compid != _options.componentId) && !(frame.incompat_flags & MAVLINK_IFLAG_SIGNED)) {
        _numberForComponent(frame);
    } else if (_options.sharedSequence && (frame.sysid == _options.systemId) && !(frame.incompat_flags & MAVLINK_IFLAG_SIGNED)
               && (frame.checksum == mavlink_compute_message_checksum(&frame))) {
        // Only the number itself is shared, no other data depends on it, so relaxed ordering is
        // enough. The checksum covers the number and must be made anew; a frame whose checksum was
        // wrong on purpose never gets here and stays wrong.
        frame.seq = _options.sharedSequence->fetch_add(1, std::memory_order_relaxed);
        frame.checksum = mavlink_compute_message_checksum(&frame);
    }
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &frame);
    sendRaw(QByteArray(reinterpret_cast<const char *>(buffer), length));
}

void ScriptedVehicle::_numberForComponent(mavlink_message_t &message)
{
    // Sequence numbers count per sending component. A message of another component of this
    // vehicle (camera, gimbal device) packed on the vehicle's channel hands the number it took
    // back to the autopilot and goes out with its own component's next one. A frame whose
    // checksum does not add up (made broken on purpose, or of an unknown message) is left as it is.
    if (message.checksum != mavlink_compute_message_checksum(&message)) {
        return;
    }
    // If a camera message took number 7, the channel's counter stands at 8; setting it back to 7
    // lets the autopilot's next message use 7, and the station sees no gap. When something else
    // was packed in between, the numbers differ and the counter is left alone.
    if (mavlink_status_t *status = mavlink_get_channel_status(_channel); status && (message.seq == uint8_t(status->current_tx_seq - 1))) {
        status->current_tx_seq = message.seq;
    }
    message.seq = _componentSequences[message.compid]++;
    message.checksum = mavlink_compute_message_checksum(&message);
}

// Writes the bytes as they are, without looking at them, so a test can also send broken or partial
// frames. They go to the UDP station, to all TCP clients and to the stream, whichever of them
// exist.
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
    // Handlers for one message id add up and run in the order they were added; a later one does
    // not replace an earlier one.
    _handlers[msgid].append(handler);
}

void ScriptedVehicle::clearReceived()
{
    _received.clear();
    _receivedCounts.clear();
}

// Runs the handlers for a message and then, for a command addressed to this vehicle that none of
// them acknowledged, the default answer. Handlers also see commands meant for another system or
// component, but those get no default answer.
void ScriptedVehicle::handleMessage(const mavlink_message_t &message)
{
    Command command;
    const bool isCommand = commandOf(message, command);
    // A handler may cause another message to be handled before it returns. The outer command's
    // state is kept here and put back afterwards, so the inner command cannot pass for the outer
    // one's answer.
    const int outerCommand = _commandInHand;
    const bool outerTaken = _commandTaken;
    if (isCommand) {
        _commandInHand = command.command;
        _commandTaken = false;
    }
    if (const auto it = _handlers.constFind(message.msgid); it != _handlers.cend()) {
        // The loop runs over a copy, because a handler may call addHandler() and change the table
        // underneath it.
        const QList<Handler> handlers = it.value();
        for (const Handler &handler : handlers) {
            handler(*this, message);
        }
    }
    if (isCommand) {
        // Read before the outer state is restored, as both use the same member. The restore comes
        // before answerCommand(), so the default acknowledgement is no longer matched against this
        // command.
        const bool taken = _commandTaken;
        _commandInHand = outerCommand;
        _commandTaken = outerTaken;
        if (!taken) {
            answerCommand(command);
        }
    }
}

// Reads COMMAND_LONG and COMMAND_INT into one form. The result is true only for a command
// addressed to this vehicle; `command` is filled for one addressed elsewhere too, so callers must
// go by the return value.
bool ScriptedVehicle::commandOf(const mavlink_message_t &message, Command &command) const
{
    // The target field is 8 bits wide while a system id here can be larger, so a vehicle with id
    // 300 is addressed as 255. A target of 0 means everyone.
    const uint32_t ownSystem = std::min<uint32_t>(_options.systemId, 255);
    const auto addressedHere = [&](uint8_t targetSystem, uint8_t targetComponent) {
        return ((targetSystem == 0) || (targetSystem == ownSystem)) && ((targetComponent == 0) || (targetComponent == _options.componentId));
    };
    command = Command();
    command.senderSystem = message.sysid;
    command.senderComponent = message.compid;
    if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
        mavlink_command_long_t in;
        mavlink_msg_command_long_decode(&message, &in);
        command.command = in.command;
        const float params[7] = {in.param1, in.param2, in.param3, in.param4, in.param5, in.param6, in.param7};
        std::copy(std::begin(params), std::end(params), std::begin(command.params));
        command.confirmation = in.confirmation;
        return addressedHere(in.target_system, in.target_component);
    }
    if (message.msgid == MAVLINK_MSG_ID_COMMAND_INT) {
        mavlink_command_int_t in;
        mavlink_msg_command_int_decode(&message, &in);
        command.command = in.command;
        command.isCommandInt = true;
        command.frame = in.frame;
        command.x = in.x;
        command.y = in.y;
        // Latitude and longitude arrive as integers of 1e-7 degrees: 473977420 becomes 47.397742
        // in the fifth parameter. A float cannot hold all those digits, so a handler that needs
        // the exact position reads command.x and command.y.
        const float params[7] = {in.param1, in.param2, in.param3, in.param4, static_cast<float>(in.x / 1e7), static_cast<float>(in.y / 1e7), in.z};
        std::copy(std::begin(params), std::end(params), std::begin(command.params));
        return addressedHere(in.target_system, in.target_component);
    }
    return false;
}

// Looks up the one handler for this command number and acknowledges with its reply; a number
// without a handler is answered as unsupported. A handler that has acknowledged by itself must
// return a silent reply, or the station gets two answers.
void ScriptedVehicle::answerCommand(const Command &command)
{
    const CommandHandler handler = _commandHandlers.value(command.command);
    if (!handler) {
        sendCommandAck(command, MAV_RESULT_UNSUPPORTED);
        return;
    }
    const CommandReply reply = handler(*this, command);
    if (!reply.silent) {
        sendCommandAck(command, reply.result, reply.progress, reply.resultParam2);
    }
}

void ScriptedVehicle::_installMessageCommands()
{
    // A message is asked for once: the command is acknowledged first, then the message is sent.
    // One the vehicle cannot give is refused, as the command itself is known.
    setCommandHandler(MAV_CMD_REQUEST_MESSAGE, [](ScriptedVehicle &vehicle, const Command &c) {
        const uint32_t msgid = static_cast<uint32_t>(c.params[0]);
        const MessageProvider provider = vehicle.messageProvider(msgid);
        // The first call, with false, only asks whether the provider can give the message, so a
        // refusal goes out before anything is sent. The second call, with true, sends it.
        if (!provider || !provider(vehicle, c, false)) {
            return CommandReply{MAV_RESULT_DENIED};
        }
        vehicle.sendCommandAck(c, MAV_RESULT_ACCEPTED);
        (void) provider(vehicle, c, true);
        // Silent, because the acknowledgement already went out ahead of the message.
        return CommandReply{MAV_RESULT_ACCEPTED, true};
    });
    // An interval is taken for a message the vehicle sends (ScriptedVehicleMessages makes the
    // streams follow it); one for a message it has not is refused.
    setCommandHandler(MAV_CMD_SET_MESSAGE_INTERVAL, [](ScriptedVehicle &vehicle, const Command &c) {
        const uint32_t msgid = static_cast<uint32_t>(c.params[0]);
        const bool has = kStreamedMessages.contains(msgid) || vehicle.messageProvider(msgid);
        return CommandReply{has ? MAV_RESULT_ACCEPTED : MAV_RESULT_DENIED};
    });
}

// The acknowledgement is addressed to the system and component that sent the command, so with
// several stations on the link only the one that asked takes it as its own.
void ScriptedVehicle::sendCommandAck(const Command &command, int result, uint8_t progress, int32_t resultParam2)
{
    send([&](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_command_ack_pack_chan(systemId, componentId, channel, message, command.command, static_cast<uint8_t>(result), progress,
                                                 resultParam2, command.senderSystem, command.senderComponent);
    });
}

void ScriptedVehicle::setTelemetryRate(int hz)
{
    _options.telemetryRateHz = hz;
    if (hz > 0) {
        // Starts the clock anew, so the first tick covers only the time since this call and not a
        // pause before it.
        _lastTelemetryMs = QDateTime::currentMSecsSinceEpoch();
        // Whole milliseconds: 4 Hz gives 250 ms and 30 Hz gives 33 ms. Above 1000 Hz the division
        // yields 0, which would fire without pause, so 1 ms is the shortest interval.
        _telemetryTimer->start(qMax(1, 1000 / hz));
    } else {
        _telemetryTimer->stop();
    }
}

void ScriptedVehicle::_telemetryTick()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The step is the time really passed, as timers run late on a busy machine. A clock set back
    // counts as 0, and a stall of 3 s as 1 s, so the vehicle does not leap across the map.
    const double dt = qBound(0.0, (now - _lastTelemetryMs) / 1000.0, 1.0);
    _lastTelemetryMs = now;
    sendTelemetry(dt);
}

// Moves the flight state on by the given time and then sends one round of messages from it. The
// order matters: motion first, then roundFlown, then the battery and the packing, so whatever a
// directly connected slot changes in the state still goes out in this round.
void ScriptedVehicle::sendTelemetry(double dtSeconds)
{
    FlightState &f = _flight;
    // Climb or descend towards the target altitude, then fly circles while airborne (unless the
    // guidance flies it, a mission say).
    const bool guided = std::any_of(_guidances.cbegin(), _guidances.cend(), [dtSeconds](const Guidance &guidance) { return guidance(dtSeconds); });
    // The first guidance that returns true takes the round, and those after it are not called. The
    // vehicle's own climb and circle are then left out, or both would move it.
    if (_armed && !guided) {
        const double error = f.targetRelativeAltitude - f.relativeAltitude;
        // A target at or below the ground means landing; a lower target that is still above the
        // ground is an ordinary descent and takes the other branch.
        if ((f.targetRelativeAltitude <= 0.0) && (error < 0.0)) {
            // A landing: down at up to 2 m/s, the last metres at half a metre a second, onto the ground.
            f.climbRate = -qBound(0.5, -error, 2.0);
            // At 10 m it sinks at 2 m/s, at 1.2 m at 1.2 m/s and below half a metre at 0.5 m/s.
            // Without that lowest rate it would creep towards the ground and not reach it; the
            // bound at 0 stops the last step from going below.
            f.relativeAltitude = qMax(0.0, f.relativeAltitude + f.climbRate * dtSeconds);
        } else {
            // The rate follows the remaining distance: 10 m below the target climbs at 3 m/s, 0.4
            // m below at 0.4 m/s. With steps of at most one second, as the timer gives, it settles
            // without overshooting.
            f.climbRate = qBound(-2.0, error, 3.0);
            f.relativeAltitude += f.climbRate * dtSeconds;
        }
        if (f.relativeAltitude > 1.0 && f.orbitRadius > 0.0) {
            f.groundSpeed = 5.0;
            // Speed over radius is the turn rate in radians a second: 5 m/s on a 50 m circle gives
            // 0.1, about 5.7 degrees a second.
            f.headingDeg = std::fmod(f.headingDeg + qRadiansToDegrees(f.groundSpeed / f.orbitRadius) * dtSeconds, 360.0);
            const double metresPerDegLat = 111320.0;
            // A degree of longitude shrinks with the cosine of the latitude, to half its length at
            // 60 degrees; without this the circle would be drawn as an ellipse.
            const double metresPerDegLon = 111320.0 * std::cos(qDegreesToRadians(f.latitude));
            f.latitude += (f.groundSpeed * std::cos(qDegreesToRadians(f.headingDeg)) * dtSeconds) / metresPerDegLat;
            f.longitude += (f.groundSpeed * std::sin(qDegreesToRadians(f.headingDeg)) * dtSeconds) / metresPerDegLon;
        } else {
            f.groundSpeed = 0.0;
        }
    } else if (!_armed) {
        f.climbRate = 0.0;
        f.groundSpeed = 0.0;
    }
    emit roundFlown(dtSeconds);
    if (_armed) {
        // Drains 2 mV for each armed second and stops at 13.0 V. The percentage runs linearly from
        // 13.0 V (0) to 16.4 V (100), so 14.0 V reads as 29.
        f.batteryVoltage = qMax(13.0, f.batteryVoltage - 0.002 * dtSeconds);
        f.batteryRemaining = qMax(0, static_cast<int>((f.batteryVoltage - 13.0) / 3.4 * 100.0));
    }
    // Derived anew each round, so guidance need only set the relative altitude.
    f.altitudeAmsl = f.homeAltitudeAmsl + f.relativeAltitude;
    // The low 31 bits of the wall clock, not the time since a start. The separate attitude
    // messages use the same base, so their times can be compared.
    const uint32_t bootMs = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
    const double headingRad = qDegreesToRadians(f.headingDeg);
    const Attitude attitude = attitudeAt(bootMs);
    const float roll = attitude.roll;
    const float pitch = attitude.pitch;
    const int32_t lat = static_cast<int32_t>(f.latitude * 1e7);
    const int32_t lon = static_cast<int32_t>(f.longitude * 1e7);
    // Velocities north and east in cm/s, as GLOBAL_POSITION_INT wants them. Its third axis points
    // down, which is why the climb rate is negated below: climbing at 3 m/s is sent as -300.
    const int16_t vx = static_cast<int16_t>(f.groundSpeed * std::cos(headingRad) * 100.0);
    const int16_t vy = static_cast<int16_t>(f.groundSpeed * std::sin(headingRad) * 100.0);

    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_attitude_pack_chan(s, c, ch, m, bootMs, roll, pitch, attitude.yaw, attitude.rollSpeed, attitude.pitchSpeed, 0);
    });
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, bootMs, lat, lon, static_cast<int32_t>(f.altitudeAmsl * 1000),
                                                         static_cast<int32_t>(f.relativeAltitude * 1000), vx, vy,
                                                         static_cast<int16_t>(-f.climbRate * 100), static_cast<uint16_t>(f.headingDeg * 100));
    });
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_gps_raw_int_pack_chan(s, c, ch, m, static_cast<uint64_t>(bootMs) * 1000, f.gpsFixType, lat, lon,
                                                 static_cast<int32_t>(f.altitudeAmsl * 1000), 80, 120, static_cast<uint16_t>(f.groundSpeed * 100),
                                                 static_cast<uint16_t>(f.headingDeg * 100), f.satellites, 0, 0, 0, 0, 0, 0);
    });
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_vfr_hud_pack_chan(s, c, ch, m, static_cast<float>(f.groundSpeed), static_cast<float>(f.groundSpeed),
                                             static_cast<int16_t>(f.headingDeg), _armed ? 45 : 0, static_cast<float>(f.altitudeAmsl),
                                             static_cast<float>(f.climbRate));
    });
    if (_options.mavType == MAV_TYPE_FIXED_WING) {
        // A plane's navigation controller reports how far it is off its altitude and airspeed
        // (the altitude above its setpoint, as the station reads it).
        const float altitudeError = _armed ? static_cast<float>(f.relativeAltitude - f.targetRelativeAltitude) : 0.0f;
        send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_nav_controller_output_pack_chan(s, c, ch, m, qRadiansToDegrees(roll), qRadiansToDegrees(pitch),
                                                               static_cast<int16_t>(f.headingDeg), static_cast<int16_t>(f.headingDeg), 0,
                                                               altitudeError, 0.0f, 0.0f);
        });
    }
    // Voltage goes out in millivolts and current in hundredths of an ampere, so 1200 is 12 A armed
    // and 100 is 1 A disarmed.
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_sys_status_pack_chan(s, c, ch, m, f.sensorsPresent, f.sensorsEnabled, f.sensorsHealth, 250,
                                                static_cast<uint16_t>(f.batteryVoltage * 1000),
                                                _armed ? 1200 : 100, static_cast<int8_t>(f.batteryRemaining), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    });
    sendRcChannels();
    if (f.servoOutputs > 0) {
        // Outputs beyond servoOutputs stay 0, and more than 16 are not sent. The third output at a
        // climb of 2 m/s is 1400 + 50 + 100 = 1550.
        uint16_t servos[16] = {};
        for (int i = 0; i < std::min(f.servoOutputs, 16); ++i) {
            // Motors spin up with the climb; each a little differently.
            servos[i] = _armed ? static_cast<uint16_t>(1400 + 25 * i + 50 * f.climbRate) : 1000;
        }
        send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_servo_output_raw_pack_chan(s, c, ch, m, bootMs, 0, servos[0], servos[1], servos[2], servos[3], servos[4],
                                                          servos[5], servos[6], servos[7], servos[8], servos[9], servos[10], servos[11],
                                                          servos[12], servos[13], servos[14], servos[15]);
        });
    }
    uint16_t cells[10];
    // UINT16_MAX marks a cell as unused. The whole pack's voltage stands in the first cell, so a
    // station that adds up the valid cells gets the right total; the extension cells use 0 for
    // unused instead.
    std::fill(std::begin(cells), std::end(cells), UINT16_MAX);
    cells[0] = static_cast<uint16_t>(f.batteryVoltage * 1000);
    uint16_t cellsExt[4] = {0, 0, 0, 0};
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_battery_status_pack_chan(s, c, ch, m, 0, MAV_BATTERY_FUNCTION_ALL, MAV_BATTERY_TYPE_LIPO, 2500, cells,
                                                    _armed ? 1200 : 100, -1, -1, static_cast<int8_t>(f.batteryRemaining), 0,
                                                    MAV_BATTERY_CHARGE_STATE_OK, cellsExt, 0, 0);
    });
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const float q[4] = {1, 0, 0, 0};
        (void) mavlink_msg_home_position_pack_chan(s, c, ch, m, static_cast<int32_t>(f.homeLatitude * 1e7),
                                                   static_cast<int32_t>(f.homeLongitude * 1e7),
                                                   static_cast<int32_t>(f.homeAltitudeAmsl * 1000), 0, 0, 0, q, 0, 0, 0, 0);
    });
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        // Armed on the ground stays on the ground until a take-off target lifts it.
        uint8_t landed = MAV_LANDED_STATE_ON_GROUND;
        if (_armed && f.relativeAltitude > 0.5) {
            // At 10 m a target of 0 reports landing, while a target of 5 is still in the air,
            // since only a target on the ground counts as a landing.
            landed = f.targetRelativeAltitude < f.relativeAltitude - 0.5 && f.targetRelativeAltitude <= 0.0 ? MAV_LANDED_STATE_LANDING
                                                                                                            : MAV_LANDED_STATE_IN_AIR;
        } else if (_armed && f.targetRelativeAltitude > f.relativeAltitude + 0.5) {
            landed = MAV_LANDED_STATE_TAKEOFF;
        }
        (void) mavlink_msg_extended_sys_state_pack_chan(s, c, ch, m, f.vtolState, landed);
    });
}

// Depends only on the time, the heading and whether the vehicle is armed, so messages built for
// the same moment agree with each other. Disarmed, only the yaw is set.
ScriptedVehicle::Attitude ScriptedVehicle::attitudeAt(uint32_t bootMs) const
{
    Attitude attitude;
    const double headingRad = qDegreesToRadians(_flight.headingDeg);
    // Headings run from 0 to 360 degrees but yaw from -pi to pi: 270 degrees becomes -90.
    attitude.yaw = static_cast<float>(headingRad > M_PI ? headingRad - 2 * M_PI : headingRad);
    if (_armed) {
        // Rocking, and its derivatives as the body rates.
        attitude.roll = static_cast<float>(0.05 * std::sin(bootMs / 700.0));
        attitude.pitch = static_cast<float>(-0.03 + 0.02 * std::cos(bootMs / 900.0));
        // The time is in milliseconds, so dividing by 700 means 0.7 s, and the derivative in
        // radians per second carries the factor 1 / 0.7. Changing a period or an amplitude above
        // means changing it here as well.
        attitude.rollSpeed = static_cast<float>(0.05 / 0.7 * std::cos(bootMs / 700.0));
        attitude.pitchSpeed = static_cast<float>(-0.02 / 0.9 * std::sin(bootMs / 900.0));
    }
    return attitude;
}

void ScriptedVehicle::sendAttitudeQuaternion()
{
    const uint32_t bootMs = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
    const Attitude a = attitudeAt(bootMs);
    // Roll, pitch, yaw (ZYX) as a quaternion (w, x, y, z).
    const double cr = std::cos(a.roll / 2), sr = std::sin(a.roll / 2);
    const double cp = std::cos(a.pitch / 2), sp = std::sin(a.pitch / 2);
    const double cy = std::cos(a.yaw / 2), sy = std::sin(a.yaw / 2);
    // With roll and pitch 0 and a yaw of 90 degrees this gives about (0.707, 0, 0, 0.707).
    const float q[4] = {float(cr * cp * cy + sr * sp * sy), float(sr * cp * cy - cr * sp * sy), float(cr * sp * cy + sr * cp * sy),
                        float(cr * cp * sy - sr * sp * cy)};
    const float noOffset[4] = {0, 0, 0, 0};
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_attitude_quaternion_pack_chan(s, c, ch, m, bootMs, q[0], q[1], q[2], q[3], a.rollSpeed, a.pitchSpeed, 0, noOffset);
    });
}

void ScriptedVehicle::sendAttitudeTarget()
{
    // The controller's target runs a little ahead of the response.
    const uint32_t bootMs = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
    const Attitude target = attitudeAt(bootMs + 150);
    const float q[4] = {1, 0, 0, 0};
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_attitude_target_pack_chan(s, c, ch, m, bootMs, 0, q, target.rollSpeed, target.pitchSpeed, 0, _armed ? 0.5f : 0.0f);
    });
}

// Sends an image as the handshake, which announces size and packet count, followed by the numbered
// packets. `payload` must not exceed 253, the size of a packet's data field; 0 sends the handshake
// alone.
void ScriptedVehicle::sendImage(uint8_t type, uint16_t width, uint16_t height, const QByteArray &bytes, uint8_t payload)
{
    // Rounded up: 1000 bytes at 253 a packet make 4 packets, the last with 241 bytes and the rest
    // of its field zero.
    const int packetCount = payload ? int((bytes.size() + payload - 1) / payload) : 0;
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_data_transmission_handshake_pack_chan(s, c, ch, m, type, static_cast<uint32_t>(bytes.size()), width, height,
                                                                 static_cast<uint16_t>(packetCount), payload, 0);
    });
    for (int packet = 0; packet < packetCount; ++packet) {
        uint8_t data[253] = {};
        const QByteArray chunk = bytes.mid(qsizetype(packet) * payload, payload);
        std::copy(chunk.cbegin(), chunk.cend(), data);
        send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_encapsulated_data_pack_chan(s, c, ch, m, static_cast<uint16_t>(packet), data);
        });
    }
}

void ScriptedVehicle::_readUdp()
{
    // One readyRead can stand for several datagrams, so all that are waiting are read.
    while (_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _udp->receiveDatagram();
        _parse(datagram.data());
    }
}

void ScriptedVehicle::_readTcp(QTcpSocket *socket)
{
    _parse(socket->readAll());
}

// Feeds bytes through the vehicle's own parser, whose state lasts between calls, so a frame split
// over two TCP reads is still put together.
void ScriptedVehicle::_parse(const QByteArray &bytes)
{
    if (_keepsRawBytes) {
        _rawReceived.append(bytes);
    }
    // With signing on its channel (ScriptedVehicleSigning) the vehicle checks what arrives, as an
    // autopilot does: unsigned frames other than the few the callback lets through are dropped.
    if (const mavlink_status_t *channelStatus = mavlink_get_channel_status(_channel)) {
        // Copied on each call, so signing switched on or off on the channel in the middle of a
        // test applies to the next bytes.
        _parseStatus.signing = channelStatus->signing;
        _parseStatus.signing_streams = channelStatus->signing_streams;
    }
    for (const char c : bytes) {
        mavlink_message_t message;
        const uint8_t result = mavlink_frame_char_buffer(&_parseBuffer, &_parseStatus, static_cast<uint8_t>(c), &message, nullptr);
        if (result == MAVLINK_FRAMING_OK) {
            if (message.sysid != _options.systemId) {
                _stationSystemId = message.sysid;
            }
            // The list may grow to twice receivedKept before it is cut back to the newest
            // receivedKept, so the costly move happens rarely. The counts are not cut and cover
            // all messages since clearReceived().
            if (_received.size() >= 2 * receivedKept) {
                _received.remove(0, _received.size() - receivedKept);
            }
            _received.append(message);
            ++_receivedCounts[message.msgid];
            // The message is recorded and counted before the handlers run, and the signal comes
            // last, so a slot finds the handlers' work done.
            handleMessage(message);
            emit messageReceived(message);
        } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
            // After a bad checksum or signature the parser starts looking for a new frame with the
            // next byte.
            _parseStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
        }
    }
}

void ScriptedVehicle::sendRcChannels()
{
    const FlightState &f = _flight;
    // Without channels no message is sent at all, as from a vehicle without a receiver.
    if (f.rcChannels.isEmpty()) {
        return;
    }
    const uint32_t bootMs = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
    // Channels beyond chancount are UINT16_MAX ("unused"), as the message's definition asks.
    uint16_t channels[18];
    std::fill(std::begin(channels), std::end(channels), UINT16_MAX);
    // The message has room for 18 channels and further ones are dropped. With 8 channels the count
    // is 8 and the other ten keep UINT16_MAX.
    const int count = std::min<int>(int(f.rcChannels.size()), 18);
    std::copy_n(f.rcChannels.cbegin(), count, std::begin(channels));
    send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_rc_channels_pack_chan(s, c, ch, m, bootMs, static_cast<uint8_t>(count), channels[0], channels[1], channels[2],
                                                 channels[3], channels[4], channels[5], channels[6], channels[7], channels[8], channels[9],
                                                 channels[10], channels[11], channels[12], channels[13], channels[14], channels[15],
                                                 channels[16], channels[17], 200);
    });
}
