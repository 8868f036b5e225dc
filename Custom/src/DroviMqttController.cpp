/*
 * Bridges a pair of MQTT topics to a TCP link on the loopback interface. A start advances in
 * stages, each begun by the signal that ends the one before: broker connected, subscription
 * confirmed, local link created, its socket accepted; then bytes flow both ways. Failures of a
 * running connection, stop() and the destructor share _stopSequence, which begins the teardown;
 * _checkStopComplete finishes it, and until then a new start is refused. _generation rises with
 * every start and stop, so a callback left over from an earlier connection can tell that it is
 * stale.
 */
#include "DroviMqttController.h"

#include "Mqtt/DroviMqttOptions.h"
#include "Mqtt/DroviMqttSecret.h"
#include "Mqtt/DroviMqttText.h"
#include "Mqtt/DroviMqttTransport.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "TCPLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QUuid>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <cstring>

MOX_LOGGING_CATEGORY(DroviMqttControllerLog, "Drovi.Mqtt.Controller")

namespace {

const QString kMqttStopping = QStringLiteral("stopping");

// Tests the stored type before the value: the text "1" or the double 1.0 would also convert to 1,
// but neither counts as version one here.
bool isStoredVersionOne(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

// abort() closes at once and discards unsent bytes; the deletion waits for the event loop, as a
// signal of the socket may still be on the call stack.
void dropLocalMqttSocket(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

DroviMqttController::DroviMqttController(QObject *parent, const QString &settingsGroup)
    : QObject(parent)
    , _settingsGroup(settingsGroup)
    , _import(new DroviMqttImport(this))
    , _linkManager(LinkManager::instance())
{
    _import->watchController(this);
    connect(_import, &DroviMqttImport::importChanged, this, &DroviMqttController::importChanged);
    _connectTimer.setSingleShot(true);
    _connectTimer.setInterval(connectTimeoutMs);
    _statusTimer.setInterval(statusIntervalMs);
    _stopPollTimer.setInterval(stopPollIntervalMs);
    _statisticsTimer.setSingleShot(true);
    _statisticsTimer.setInterval(statisticsIntervalMs);
    // Started once for the controller's whole life. Heartbeat times are offsets on this clock, so
    // a change of the system time does not make aircraft appear or vanish.
    _clock.start();

    // One timeout spans the broker connection, the subscription and the local link together; it
    // runs until the link's socket is accepted or the connection is torn down.
    connect(&_connectTimer, &QTimer::timeout, this, [this]() { _fail(tr("MQTT connection or subscription timed out.")); });
    connect(&_server, &QTcpServer::newConnection, this, &DroviMqttController::_onNewConnection);
    connect(&_statusTimer, &QTimer::timeout, this, &DroviMqttController::_evaluateStatus);
    connect(&_stopPollTimer, &QTimer::timeout, this, &DroviMqttController::_checkStopComplete);
    connect(&_statisticsTimer, &QTimer::timeout, this, &DroviMqttController::statisticsChanged);
    // The protocol object reports messages from other links as well, so the handler has to filter
    // by link itself.
    if (MAVLinkProtocol *protocol = MAVLinkProtocol::instance()) {
        connect(protocol, &MAVLinkProtocol::messageReceived, this, &DroviMqttController::_onMavlinkMessage);
    }
}

// The stop may still be waiting for the link or a vehicle, and its poll timer ends with this
// object, so the sockets are aborted here. The accepted socket is disconnected first, so that its
// closing does not call back into a half-destroyed controller.
DroviMqttController::~DroviMqttController()
{
    _stopSequence(false);
    for (const QPointer<QTcpSocket> &candidate : std::as_const(_localCandidates)) {
        if (candidate) {
            candidate->abort();
        }
    }
    if (_localSocket) {
        _localSocket->disconnect(this);
        _localSocket->abort();
    }
}

QVariantMap DroviMqttController::defaultOptions()
{
    return DroviMqttOptions::defaults();
}

bool DroviMqttController::validateOptions(const QVariantMap &input, QVariantMap &output)
{
    return DroviMqttOptions::validate(input, output);
}

// Guards the callbacks of a client. The first start gives its callbacks generation 1 and the stop
// raises the counter to 2, so a late callback still carrying 1 is ignored, even if a new
// connection runs by then.
bool DroviMqttController::_isCurrent(const QMQTT::Client *client, quint64 generation) const
{
    return _active && !_stopping && client && (client == _client.data()) && (generation == _generation);
}

// Silent when nothing changed, which lets _evaluateStatus call it on every tick. The signal runs
// its handlers before this returns, and one of them may call stop(); callers that go on working
// must therefore check _active and _stopping again.
void DroviMqttController::_setState(const QString &state, const QString &message)
{
    if ((state == _state) && (message == _message)) {
        return;
    }
    _state = state;
    _message = message;
    emit changed();
}

// Reports a refusal without going through the stop sequence, as nothing has been opened yet.
// Unlike _setState it emits even for an unchanged message, so a second identical refusal is
// announced too.
void DroviMqttController::_refuseStart(const QString &message)
{
    qCWarning(DroviMqttControllerLog) << "start refused:" << message;
    _state = QStringLiteral("failed");
    _message = message;
    emit changed();
}

// True means just that an attempt has begun; its outcome arrives later through the state. While a
// connection is active or still stopping, the call returns false and leaves state and message
// alone.
bool DroviMqttController::start(const QVariantMap &options, const QString &username, const QString &password)
{
    if (_active) {
        return false;
    }
    if (!DroviMqttOptions::validCredentials(username, password)) {
        _refuseStart(tr("Enter a valid server, port and two different exact MQTT topics."));
        return false;
    }
    // On success _startValidated hands the bytes to the client and leaves this array empty; after
    // a refusal they are still here, which is why it is wiped in both cases.
    QByteArray utf8Password = password.toUtf8();
    const bool started = _startValidated(options, username, utf8Password);
    (void) DroviMqttSecret::wipe(utf8Password);
    return started;
}

bool DroviMqttController::startWithPasswordField(const QVariantMap &options, const QString &username, QObject *passwordField)
{
    // The field's text and this copy share one buffer; once the field is emptied the buffer is
    // this copy's alone and can be overwritten.
    QString typed = passwordField ? passwordField->property("text").toString() : QString();
    if (passwordField) {
        passwordField->setProperty("text", QString());
    }
    // The check and the conversion need the typed text, so they come before the wipe, while the
    // returns come after it. A call made during an active connection or with invalid credentials
    // thus wipes the text as well.
    const bool valid = !_active && DroviMqttOptions::validCredentials(username, typed);
    QByteArray utf8Password = valid ? typed.toUtf8() : QByteArray();
    // A failed wipe is logged but does not prevent the start.
    if (!DroviMqttSecret::wipe(typed)) {
        qCWarning(DroviMqttControllerLog) << "the typed password is still shared and was not overwritten";
    }
    if (_active) {
        return false;
    }
    if (!valid) {
        _refuseStart(tr("Enter a valid server, port and two different exact MQTT topics."));
        return false;
    }
    const bool started = _startValidated(options, username, utf8Password);
    (void) DroviMqttSecret::wipe(utf8Password);
    return started;
}

// All checks come before any member is changed except by _refuseStart, so a refused start leaves
// the previous options, aircraft list and counters as they were.
bool DroviMqttController::_startValidated(const QVariantMap &options, const QString &username, QByteArray &utf8Password)
{
    QVariantMap validated;
    if (!validateOptions(options, validated)) {
        _refuseStart(tr("Enter a valid server, port and two different exact MQTT topics."));
        return false;
    }
    if (!_linkManager || _linkManager->connectionsBlocked()) {
        _refuseStart(tr("MOX connections are currently unavailable."));
        return false;
    }

    const bool tls = validated.value(QStringLiteral("tls")).toBool();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (tls) {
        if (!QSslSocket::supportsSsl()) {
            _refuseStart(tr("TLS is unavailable in this installation."));
            return false;
        }
        const QString caFile = validated.value(QStringLiteral("caFile")).toString();
        if (!caFile.isEmpty()) {
            QFile file(caFile);
            QByteArray pem;
            if (file.open(QIODevice::ReadOnly)) {
                // Reading one byte past the limit tells a full-size file from one that is too
                // large without loading the rest: 1048576 bytes pass the size check, while a file
                // of 5 MB yields 1048577 bytes and is refused.
                pem = file.read(maximumCaFileSize + 1);
            }
            if (!file.isOpen() || (file.error() != QFileDevice::NoError) || (pem.size() > maximumCaFileSize)) {
                _refuseStart(tr("Could not read the PEM CA certificate file (maximum 1 MiB)."));
                return false;
            }
            const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
            if (certificates.isEmpty()) {
                _refuseStart(tr("The PEM CA certificate file contains no certificates."));
                return false;
            }
            // The file's certificates join the default authorities instead of replacing them, so a
            // broker certificate signed by a system authority remains acceptable.
            configuration.addCaCertificates(certificates);
        }
    }

    // The start is committed from here on: later failures go through _fail and the stop sequence,
    // not through _refuseStart.
    _options = validated;
    _active = true;
    _stopping = false;
    _stopIsFailure = false;
    _receivedBytes = 0;
    _sentBytes = 0;
    _ignoredMessages = 0;
    _aircraft.clear();
    _seenVehicles.clear();
    // The callbacks below capture this copy by value, since the member moves on with the next
    // stop.
    const quint64 generation = ++_generation;

    auto *transport = new DroviMqttTransport(tls, configuration);
    auto *client = new QMQTT::Client(transport, QHostAddress::LocalHost, quint16(validated.value(QStringLiteral("port")).toInt()), this);
    _transport = transport;
    _client = client;
    QString clientId = validated.value(QStringLiteral("clientId")).toString();
    // The generated name has 6 + 16 = 22 characters, within the 23 that an MQTT 3.1.1 server has
    // to accept. Its random part keeps two stations apart, as a broker drops an existing client
    // when another connects with the same identifier.
    if (clientId.isEmpty()) {
        clientId = QStringLiteral("drovi-") + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128).left(16));
    }
    client->setHostName(validated.value(QStringLiteral("host")).toString());
    client->setClientId(clientId);
    client->setVersion(QMQTT::V3_1_1);
    client->setCleanSession(true);
    client->setAutoReconnect(false);
    client->setKeepAlive(_keepAlive);
    client->setUsername(username);
    // The client's copy becomes the only one: it overwrites it once the broker has taken it.
    client->setPassword(utf8Password);
    utf8Password.clear();

    // These connections use this controller as their context object, which lets _stopSequence cut
    // them together with one disconnect(this) for the client and one for the transport.
    connect(transport, &DroviMqttTransport::failed, this, [this, client, generation](const QString &message) {
        if (_isCurrent(client, generation)) {
            _fail(message);
        }
    });
    connect(client, &QMQTT::Client::error, this, [this, client, generation](QMQTT::ClientError error) {
        if (_isCurrent(client, generation)) {
            _onClientError(error);
        }
    });
    connect(client, &QMQTT::Client::disconnected, this, [this, client, generation]() {
        if (_isCurrent(client, generation)) {
            _fail(tr("MQTT server disconnected. Reconnect manually when the link is ready."));
        }
    });
    connect(client, &QMQTT::Client::connected, this, [this, client, generation]() {
        if (_isCurrent(client, generation)) {
            _onClientConnected();
        }
    });
    connect(client, &QMQTT::Client::subscribed, this, [this, client, generation](const QString &topic, quint8 qos) {
        if (_isCurrent(client, generation)) {
            _onClientSubscribed(topic, qos);
        }
    });
    connect(client, &QMQTT::Client::received, this, [this, client, generation](const QMQTT::Message &message) {
        if (_isCurrent(client, generation)) {
            _relayToLink(message);
        }
    });

    // Started before the state is announced, so a handler that stops the connection at once stops
    // this timer too.
    _connectTimer.start();
    _setState(QStringLiteral("connecting"), tr("Connecting to MQTT server…"));
    emit aircraftChanged();
    emit statisticsChanged();
    // Connecting waits for the event loop, so connection errors are reported after start() has
    // returned. A stop made in between changes the generation and the attempt is never made.
    QTimer::singleShot(0, this, [this, client, generation]() {
        if (_isCurrent(client, generation)) {
            client->connectToHost();
        }
    });
    return true;
}

void DroviMqttController::stop()
{
    _stopSequence(false);
}

// The first reason wins: _fail begins the stop, so a disconnected signal that follows the error
// cannot replace its message with a more general one.
void DroviMqttController::_onClientError(QMQTT::ClientError error)
{
    switch (error) {
    case QMQTT::MqttBadUserNameOrPasswordError:
    case QMQTT::MqttNotAuthorizedError:
        _fail(tr("MQTT authentication or authorization was rejected."));
        break;
    case QMQTT::MqttNoPingResponse:
        _fail(tr("MQTT keepalive response timed out."));
        break;
    case QMQTT::SocketRemoteHostClosedError:
        // The server closing the connection is reported as an error before the disconnection.
        _fail(tr("MQTT server disconnected. Reconnect manually when the link is ready."));
        break;
    default:
        _fail(tr("MQTT connection failed (error %1).").arg(int(error)));
        break;
    }
}

void DroviMqttController::_onClientConnected()
{
    _brokerConnected = true;
    // The password is not kept in memory once the broker has taken it.
    _client->clearPassword();
    _setState(QStringLiteral("subscribing"), tr("MQTT connected. Waiting for subscription confirmation…"));
    // The state change has just run outside handlers; if one of them stopped the connection,
    // _client is already cleared.
    if (_active && !_stopping && _client) {
        _client->subscribe(_options.value(QStringLiteral("subscribeTopic")).toString(), 0);
    }
}

void DroviMqttController::_onClientSubscribed(const QString &topic, quint8 qos)
{
    // In MQTT 3.1.1 a server refuses a subscription by answering 128 in place of the granted
    // quality of service. As 0 was requested, 0 is the sole value that counts as success.
    if ((qos != 0) || (topic != _options.value(QStringLiteral("subscribeTopic")).toString())) {
        _fail(tr("The MQTT server rejected the requested subscription."));
        return;
    }
    _subscribed = true;
    _openLocalLink();
}

void DroviMqttController::_openLocalLink()
{
    // Port 0 lets the system choose a free port, which is read back below for the link's
    // configuration.
    if (!_server.listen(QHostAddress::LocalHost, 0)) {
        _fail(tr("Could not open the local MOX connection."));
        return;
    }
    _server.setMaxPendingConnections(1);

    auto configuration = std::make_shared<TCPConfiguration>(tr("MQTT telemetry"));
    configuration->setHost(QStringLiteral("127.0.0.1"));
    configuration->setPort(_server.serverPort());
    configuration->setDynamic(true);
    configuration->setAutoConnect(false);
    // Kept in the member before the state is announced, so that a stop from a handler finds the
    // configuration it has to disconnect.
    _linkConfiguration = configuration;
    _setState(QStringLiteral("linking"), tr("Subscription confirmed. Opening MOX link…"));

    const quint64 generation = _generation;
    if (!_active || _stopping) {
        return;
    }
    if (!_linkManager || !_linkManager->createConnectedLink(_linkConfiguration)) {
        _fail(tr("Could not create the MOX telemetry link."));
        return;
    }
    // The link may report its connection before or after the server sees the socket. Matching is
    // therefore tried from _onLinkConnected and from _onNewConnection, and whichever comes second
    // succeeds.
    if (LinkInterface *link = _linkConfiguration->link()) {
        connect(link, &LinkInterface::connected, this, &DroviMqttController::_onLinkConnected);
    }
    LinkConfiguration *current = _linkConfiguration.get();
    // A configuration left without a link means the link is gone. The comparison with the current
    // configuration keeps a signal from an earlier one from ending a newer connection.
    connect(current, &LinkConfiguration::linkChanged, this, [this, current, generation]() {
        if (_active && !_stopping && (generation == _generation) && (current == _linkConfiguration.get()) && !current->link()) {
            _onLinkLost();
        }
    });
}

void DroviMqttController::_onNewConnection()
{
    while (_server.hasPendingConnections()) {
        QTcpSocket *socket = _server.nextPendingConnection();
        if (!socket) {
            break;
        }
        // Once a socket has been accepted, further connections are dropped at once; so are those
        // from outside the loopback interface.
        if (!_active || _localSocket || !socket->peerAddress().isLoopback()) {
            dropLocalMqttSocket(socket);
            continue;
        }
        // Held until the telemetry link reports its own local port: only the link's connection
        // is accepted, not another local process that happened to connect first. When too many
        // are held the oldest goes, so a process that opens connections early cannot crowd out
        // the link's own, which arrives after the link is created.
        _localCandidates.removeIf([](const QPointer<QTcpSocket> &candidate) { return candidate.isNull(); });
        // With four sockets held, a fifth pushes out the first, so the list never exceeds
        // maximumHeldLocalConnections.
        while (_localCandidates.size() >= maximumHeldLocalConnections) {
            const QPointer<QTcpSocket> oldest = _localCandidates.takeFirst();
            qCWarning(DroviMqttControllerLog) << "dropped a held local connection from port" << oldest->peerPort();
            dropLocalMqttSocket(oldest);
        }
        // Takes the socket out of the server's ownership; from here the controller must drop it
        // itself.
        socket->setParent(this);
        _localCandidates.append(socket);
    }
    _matchLocalCandidates();
}

// Recognises the link's own connection by its port: if the link is bound to local port 50000, the
// held socket whose peer port is 50000 is accepted and one from 50001 is dropped. While the link
// has no port yet, the candidates simply stay held.
void DroviMqttController::_matchLocalCandidates()
{
    const auto *link = _linkConfiguration ? qobject_cast<const TCPLink *>(_linkConfiguration->link()) : nullptr;
    const quint16 linkPort = link ? link->localPort() : quint16(0);
    if (linkPort == 0) {
        return;
    }
    // The list is emptied before the loop, because accepting a socket emits signals whose handlers
    // may stop the connection and work on the same member.
    const QList<QPointer<QTcpSocket>> candidates = std::exchange(_localCandidates, {});
    for (const QPointer<QTcpSocket> &candidate : candidates) {
        if (!candidate) {
            continue;
        }
        if (!_localSocket && _active && (candidate->peerPort() == linkPort)) {
            _acceptLocalSocket(candidate);
        } else {
            qCWarning(DroviMqttControllerLog) << "refused a local connection from port" << candidate->peerPort() << "; the telemetry link uses" << linkPort;
            dropLocalMqttSocket(candidate);
        }
    }
}

void DroviMqttController::_acceptLocalSocket(QTcpSocket *socket)
{
    // The link has its connection, so nothing else needs to be let in.
    _server.close();
    _localSocket = socket;
    // Limits what Qt buffers to one chunk; when it is full, TCP flow control holds the link back
    // instead of memory growing.
    socket->setReadBufferSize(maximumChunk);
    // The socket stays in _localSocket during a stop, where _checkStopComplete finds and drops it.
    if (_stopping) {
        _disconnectLink();
        return;
    }
    _linkConnected = true;
    _connectTimer.stop();
    // Stored at this point and not at the start, so options that never led to a working link do
    // not replace the last ones that did.
    _saveOptions();
    const quint64 generation = _generation;
    connect(socket, &QIODevice::readyRead, this, &DroviMqttController::_relayToMqtt);
    connect(socket, &QAbstractSocket::disconnected, this, [this, generation]() {
        if (_active && !_stopping && (generation == _generation)) {
            _onLinkLost();
        }
    });
    _statusTimer.start();
    _setState(QStringLiteral("ready"), tr("MQTT and MOX link ready. Waiting for aircraft heartbeat."));
    if (_active && !_stopping && (generation == _generation)) {
        // Bytes may have arrived while the socket was held and readyRead was not connected yet; no
        // new signal is owed for them, so they are fetched here.
        _relayToMqtt();
    }
}

void DroviMqttController::_onLinkConnected()
{
    LinkInterface *link = qobject_cast<LinkInterface *>(sender());
    // The signal may come from the link of an earlier configuration, which must not trigger
    // matching for the present one.
    if (!_active || !_linkConfiguration || !link || (link->linkConfiguration().get() != _linkConfiguration.get())) {
        return;
    }
    if (_stopping) {
        // Late-connect guard: a link that finishes connecting after a stop is closed again.
        _disconnectLink();
        return;
    }
    _matchLocalCandidates();
}

void DroviMqttController::_onLinkLost()
{
    _fail(tr("The MOX telemetry link disconnected."));
}

void DroviMqttController::_relayToLink(const QMQTT::Message &message)
{
    // A retained message is one the broker stored earlier and replays on subscription, so its
    // telemetry would be out of date. Messages that arrive before the local socket is accepted are
    // counted as ignored too, not queued.
    const bool relay = !message.retain() && (message.topic() == _options.value(QStringLiteral("subscribeTopic")).toString()) && _linkConnected && _localSocket;
    if (!relay) {
        ++_ignoredMessages;
    } else {
        const QByteArray &payload = message.payload();
        // A backlog stops the connection rather than losing part of the stream. With 1000000 bytes
        // unsent, a payload of 48576 just reaches the limit and is written; one byte more fails.
        if ((_localSocket->bytesToWrite() + payload.size() > maximumUnsentBytes) || (_localSocket->write(payload) != payload.size())) {
            _fail(tr("MOX receive buffer is full or unavailable. Connection stopped."));
            return;
        }
        _receivedBytes += payload.size();
    }
    _countStatistics();
}

// Publishes at most one chunk per call and leaves the rest to a zero timer, so a busy link cannot
// keep the event loop from handling other events.
void DroviMqttController::_relayToMqtt()
{
    if (!_active || _stopping || !_subscribed || !_localSocket || !_client) {
        return;
    }
    const QByteArray bytes = _localSocket->read(maximumChunk);
    if (!bytes.isEmpty()) {
        _client->publish(QMQTT::Message(0, _options.value(QStringLiteral("publishTopic")).toString(), bytes));
        // Publishing can report an error at once and so begin the stop; the bytes are then not
        // counted.
        if (!_active || _stopping) {
            return;
        }
        _sentBytes += bytes.size();
        _countStatistics();
    }
    if (_localSocket && (_localSocket->bytesAvailable() > 0)) {
        const quint64 generation = _generation;
        QTimer::singleShot(0, this, [this, generation]() {
            if (generation == _generation) {
                _relayToMqtt();
            }
        });
    }
}

// The first count starts the single-shot timer and later ones ride along until it fires, which
// limits the signal to about four a second however fast messages arrive.
void DroviMqttController::_countStatistics()
{
    if (!_statisticsTimer.isActive()) {
        _statisticsTimer.start();
    }
}

void DroviMqttController::_onMavlinkMessage(LinkInterface *link, const mavlink_message_t &message)
{
    // Message id 0 is the MAVLink heartbeat. The link comparison leaves out aircraft heard over
    // other connections.
    if (!_active || !_linkConnected || (message.msgid != 0) || !_linkConfiguration || (link != _linkConfiguration->link())) {
        return;
    }
    // Component 1 is the autopilot, so heartbeats of cameras, gimbals and the like do not list an
    // aircraft. System id 0 means broadcast and names no vehicle.
    if ((message.compid != 1) || (message.sysid == 0)) {
        return;
    }
    // MAVLink 2 cuts trailing zero bytes off a payload, so fewer than nine may arrive; the zeroed
    // buffer restores them. On the wire the four-byte custom mode comes first, which puts the type
    // at index 4 and the autopilot at index 5.
    unsigned char heartbeat[9] = {};
    std::memcpy(heartbeat, _MAV_PAYLOAD(&message), qMin<size_t>(message.len, sizeof(heartbeat)));
    constexpr unsigned char kTypeGcs = 6;
    constexpr unsigned char kAutopilotInvalid = 8;
    if ((heartbeat[4] == kTypeGcs) || (heartbeat[5] == kAutopilotInvalid)) {
        return;
    }
    const int systemId = int(message.sysid);
    // The vehicle may not exist yet at its first heartbeat. The aircraft is listed all the same,
    // and the duplicate check catches up with a later heartbeat.
    if (Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(uint(systemId))) {
        if (vehicle->vehicleLinkManager()->linkNames().size() > 1) {
            _fail(tr("Aircraft %1 is also connected through another link. MQTT stopped to avoid duplicate IDs.").arg(systemId));
            return;
        }
        // Connects once per vehicle. The list also tells _checkStopComplete which vehicles to wait
        // for.
        if (!_seenVehicles.contains(vehicle)) {
            _seenVehicles.append(vehicle);
            const quint64 generation = _generation;
            QPointer<Vehicle> guarded = vehicle;
            connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::linkNamesChanged, this, [this, guarded, generation]() {
                if (_active && !_stopping && (generation == _generation) && _linkConnected && guarded) {
                    _checkDuplicate(guarded);
                }
            });
        }
    }
    AircraftEntry &entry = _aircraft[systemId];
    const bool wasConnected = entry.connected;
    entry.lastHeartbeatMs = _clock.elapsed();
    entry.connected = true;
    // Updates the state without waiting for the next tick. The entry is already marked connected,
    // so _evaluateStatus sees no change in it and aircraftChanged has to be emitted here.
    if (!wasConnected) {
        _evaluateStatus();
        emit aircraftChanged();
    }
}

void DroviMqttController::_checkDuplicate(Vehicle *vehicle)
{
    // One name is this bridge's own link; a second means that the same aircraft is reached twice.
    if (vehicle->vehicleLinkManager()->linkNames().size() > 1) {
        _fail(tr("Aircraft %1 is also connected through another link. MQTT stopped to avoid duplicate IDs.").arg(vehicle->id()));
    }
}

void DroviMqttController::_evaluateStatus()
{
    if (!_active || _stopping) {
        return;
    }
    const qint64 now = _clock.elapsed();
    bool entryChanged = false;
    int connectedCount = 0;
    for (AircraftEntry &entry : _aircraft) {
        // A heartbeat at 10000 ms still counts at 13499 and no longer at 13500. With a tick every
        // 500 ms the loss shows up to half a second later. The silent aircraft stays listed as
        // disconnected until the stop.
        const bool connected = (now - entry.lastHeartbeatMs) < heartbeatTimeoutMs;
        entryChanged = entryChanged || (connected != entry.connected);
        entry.connected = connected;
        connectedCount += connected ? 1 : 0;
    }
    if (connectedCount > 0) {
        _setState(QStringLiteral("connected"), tr("Receiving heartbeats from %1 aircraft.").arg(connectedCount));
    } else {
        _setState(QStringLiteral("ready"), tr("MQTT and MOX link ready. Waiting for aircraft heartbeat."));
    }
    if (entryChanged) {
        emit aircraftChanged();
    }
}

void DroviMqttController::_saveOptions()
{
    QSettings settings;
    const QString lastKey = _settingsGroup + QStringLiteral("/lastConnection");
    const QString backupKey = _settingsGroup + QStringLiteral("/beforeFirstWrite");
    // The backup is made once, from the value found before the first write, and is never
    // overwritten afterwards.
    if (settings.contains(lastKey) && !settings.contains(backupKey)) {
        settings.setValue(backupKey, settings.value(lastKey));
    }
    // Merging into the stored map preserves keys that _options does not have. The username and
    // password are separate arguments of the start and are not added here.
    QVariantMap stored = settings.value(lastKey).toMap();
    for (auto it = _options.cbegin(); it != _options.cend(); ++it) {
        stored.insert(it.key(), it.value());
    }
    settings.setValue(lastKey, stored);
    // Writes now, so that the status read next covers this write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(DroviMqttControllerLog) << "could not store the last connection:" << settings.status();
    }
}

QVariantMap DroviMqttController::lastOptions() const
{
    if (_active) {
        return _options;
    }
    QSettings settings;
    const QVariantMap stored = settings.value(_settingsGroup + QStringLiteral("/lastConnection")).toMap();
    QVariantMap validated;
    // Stored options pass the same validation as entered ones, since the settings can be changed
    // outside the program; whatever fails gives the defaults.
    if (isStoredVersionOne(stored.value(QStringLiteral("version"))) && validateOptions(stored, validated)) {
        return validated;
    }
    return defaultOptions();
}

QVariantList DroviMqttController::aircraft() const
{
    QVariantList list;
    // The map is sorted by key, so the list runs in ascending order of system id.
    for (auto it = _aircraft.cbegin(); it != _aircraft.cend(); ++it) {
        list.append(QVariantMap{{QStringLiteral("systemId"), it.key()}, {QStringLiteral("connected"), it.value().connected}});
    }
    return list;
}

// Does nothing once a stop is under way, which preserves the first reason. The message is set
// beforehand because _stopSequence and _checkStopComplete leave it alone after a failure.
void DroviMqttController::_fail(const QString &message)
{
    if (!_active || _stopping) {
        return;
    }
    qCWarning(DroviMqttControllerLog) << message;
    _message = message;
    _stopSequence(true);
}

void DroviMqttController::_disconnectLink()
{
    if (!_linkManager || !_linkConfiguration) {
        return;
    }
    // Marked before the link is closed, so code reacting to the disconnection already sees the
    // flag.
    _linkConfiguration->setUserDisconnected(true);
    if (LinkInterface *link = _linkConfiguration->link()) {
        link->disconnect();
    }
}

void DroviMqttController::_stopSequence(bool failure)
{
    if (!_active || _stopping) {
        return;
    }
    // Raised before anything is closed, so callbacks that the teardown itself triggers are already
    // stale.
    const quint64 generation = ++_generation;
    _stopping = true;
    _stopIsFailure = failure;
    _state = kMqttStopping;
    if (!failure) {
        _message = tr("Disconnecting MQTT…");
    }
    _connectTimer.stop();
    _statusTimer.stop();
    _statisticsTimer.stop();

    if (_client) {
        // Signals are cut before the transport is closed, or the bridge's own disconnection would
        // be reported as a failure. The client is deleted later because this may run inside one of
        // its signals.
        _client->disconnect(this);
        if (_transport) {
            _transport->disconnect(this);
            _transport->disconnectFromHost();
        }
        _client->deleteLater();
    }
    _client.clear();
    _transport.clear();
    if (_localSocket) {
        // The socket itself stays open until the link is gone; without its signals, the link's
        // closing is not taken for a loss.
        _localSocket->disconnect(this);
    }
    _disconnectLink();

    _brokerConnected = false;
    _subscribed = false;
    _linkConnected = false;
    _aircraft.clear();
    _stopPollTimer.start();
    emit aircraftChanged();
    emit statisticsChanged();
    emit changed();
    // The handlers run by the signals above may have moved on to another generation, whose stop is
    // not this call's to complete.
    if (generation == _generation) {
        _checkStopComplete();
    }
}

// Runs once directly from the stop and then every 25 ms until nothing is left to wait for.
void DroviMqttController::_checkStopComplete()
{
    if (!_active || !_stopping) {
        _stopPollTimer.stop();
        return;
    }
    if (_linkConfiguration && _linkConfiguration->link()) {
        return;
    }
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // A vehicle that is still registered but has no link left holds the stop back until the
    // manager removes it, so a new start does not meet the old entry. Vehicles already deleted, or
    // reachable through another link, are not waited for.
    for (const QPointer<Vehicle> &vehicle : std::as_const(_seenVehicles)) {
        if (vehicle && vehicles && (vehicles->getVehicleById(uint(vehicle->id())) == vehicle.data())
            && vehicle->vehicleLinkManager()->linkNames().isEmpty()) {
            return;
        }
    }
    _stopPollTimer.stop();
    _server.close();
    for (const QPointer<QTcpSocket> &candidate : std::exchange(_localCandidates, {})) {
        if (candidate) {
            dropLocalMqttSocket(candidate);
        }
    }
    if (_localSocket) {
        dropLocalMqttSocket(_localSocket);
        _localSocket.clear();
    }
    _linkConfiguration.reset();
    _seenVehicles.clear();
    // Both flags are cleared before the signal, so a handler of changed() can start a new
    // connection at once.
    _active = false;
    _stopping = false;
    if (_stopIsFailure) {
        _state = QStringLiteral("failed");
    } else {
        _state = QStringLiteral("idle");
        _message = tr("MQTT disconnected.");
    }
    emit changed();
}
