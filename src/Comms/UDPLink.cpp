#include "UDPLink.h"
#include "CommsSettings.h"
#include "MOXNetworkHelper.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QUdpSocket>

#include <cstring>

MOX_LOGGING_CATEGORY(UDPLinkLog, "Comms.UDPLink")

namespace UDPLinkDetail {

const QHostAddress multicastGroup(QStringLiteral("224.0.0.1"));
constexpr int receiveBatchBytes = 10240;
constexpr int receiveBatchMs = 50;
constexpr uint32_t setupSigningMessageId = 256;
constexpr uint32_t heartbeatMessageId = 0;

std::atomic<int> maxLearnedPeers{32};
std::atomic<int> learnedPeerTimeoutMs{60000};

QString endpointText(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

/// Splits "host" or "host:port" text; a bare host gets `defaultPort`, an unreadable port 0.
/// False (with a warning) for text with more than one colon.
bool splitHostText(const QString &text, quint16 defaultPort, QString &host, quint16 &port)
{
    if (!text.contains(QLatin1Char(':'))) {
        host = text;
        port = defaultPort;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.count() != 2) {
        qCWarning(UDPLinkLog) << "Invalid host format:" << text;
        return false;
    }
    bool ok = false;
    const uint value = parts[1].toUInt(&ok);
    host = parts[0];
    port = (ok && value <= 65535) ? static_cast<quint16>(value) : 0;
    return true;
}

} // namespace UDPLinkDetail

// ---------------------------------------------------------------------------------------------
// UDPConfiguration

UDPConfiguration::UDPConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
}

UDPConfiguration::UDPConfiguration(const UDPConfiguration *source, QObject *parent)
    : LinkConfiguration(source, parent)
{
    copyFrom(source);
}

UDPConfiguration::~UDPConfiguration()
{
    QMutexLocker locker(&_targetsMutex);
    _targets.clear();
}

void UDPConfiguration::setLocalPort(quint16 port)
{
    if (port != _localPort) {
        _localPort = port;
        emit localPortChanged();
    }
}

void UDPConfiguration::addHost(const QString &host)
{
    QString name;
    quint16 port = 0;
    if (UDPLinkDetail::splitHostText(host, _localPort, name, port)) {
        addHost(name, port);
    }
}

void UDPConfiguration::addHost(const QString &host, quint16 port)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    {
        QMutexLocker locker(&_targetsMutex);
        for (const SharedUDPClientPtr &target : std::as_const(_targets)) {
            if (target->host == trimmed && target->port == port) {
                return;
            }
        }
        auto client = std::make_shared<UDPClient>();
        client->host = trimmed;
        client->address = QHostAddress(trimmed);  // null for a host name, resolved at connect
        client->port = port;
        _targets.append(client);
    }
    _updateHostList();
}

void UDPConfiguration::removeHost(const QString &host)
{
    QString name;
    quint16 port = 0;
    if (UDPLinkDetail::splitHostText(host, _localPort, name, port)) {
        removeHost(name, port);
    }
}

void UDPConfiguration::removeHost(const QString &host, quint16 port)
{
    const QString trimmed = host.trimmed();
    bool removed = false;
    {
        QMutexLocker locker(&_targetsMutex);
        for (qsizetype i = 0; i < _targets.count(); ++i) {
            if (_targets[i]->host == trimmed && _targets[i]->port == port) {
                _targets.removeAt(i);
                removed = true;
                break;
            }
        }
    }
    if (!removed) {
        const QString addressText = lookupIPv4Address(trimmed);
        if (!addressText.isEmpty()) {
            const QHostAddress address(addressText);
            QMutexLocker locker(&_targetsMutex);
            for (qsizetype i = 0; i < _targets.count(); ++i) {
                if (_targets[i]->address == address && _targets[i]->port == port) {
                    _targets.removeAt(i);
                    removed = true;
                    break;
                }
            }
        }
    }
    if (removed) {
        _updateHostList();
    } else {
        qCWarning(UDPLinkLog) << "Could not remove unknown host:" << trimmed << "port:" << port;
    }
}

QList<UDPClient> UDPConfiguration::targets() const
{
    QMutexLocker locker(&_targetsMutex);
    QList<UDPClient> copy;
    copy.reserve(_targets.count());
    for (const SharedUDPClientPtr &target : _targets) {
        copy.append(*target);
    }
    return copy;
}

QStringList UDPConfiguration::resolveTargets()
{
    QList<SharedUDPClientPtr> targets;
    {
        QMutexLocker locker(&_targetsMutex);
        targets = _targets;
    }
    QStringList failed;
    for (const SharedUDPClientPtr &target : std::as_const(targets)) {
        QString host;
        {
            QMutexLocker locker(&_targetsMutex);
            host = target->host;
        }
        if (host.isEmpty()) {
            continue;
        }
        // The lookup may block: no lock is held meanwhile.
        const QString addressText = lookupIPv4Address(host);
        QMutexLocker locker(&_targetsMutex);
        if (addressText.isEmpty()) {
            target->address = QHostAddress();
            failed.append(host);
        } else {
            target->address = QHostAddress(addressText);
        }
    }
    return failed;
}

QString UDPConfiguration::lookupIPv4Address(const QString &host)
{
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        return host;
    }
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) {
        return QString();
    }
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address.toString();
        }
    }
    return QString();
}

void UDPConfiguration::copyFrom(const LinkConfiguration *source)
{
    const auto *udpSource = qobject_cast<const UDPConfiguration *>(source);
    if (!udpSource) {
        qCWarning(UDPLinkLog) << "Invalid source configuration type";
        return;
    }
    if (udpSource == this) {
        return;
    }
    LinkConfiguration::copyFrom(source);
    setLocalPort(udpSource->_localPort);
    _requireResolvedHosts = udpSource->_requireResolvedHosts;
    const QList<UDPClient> sourceTargets = udpSource->targets();
    {
        QMutexLocker locker(&_targetsMutex);
        _targets.clear();
        for (const UDPClient &target : sourceTargets) {
            bool duplicate = false;
            for (const SharedUDPClientPtr &existing : std::as_const(_targets)) {
                if (existing->host == target.host && existing->port == target.port) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate) {
                _targets.append(std::make_shared<UDPClient>(target));
            }
        }
    }
    _updateHostList();
}

void UDPConfiguration::loadSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    bool ok = false;
    const uint port = settings.value(QStringLiteral("port")).toUInt(&ok);
    if (settings.contains(QStringLiteral("port")) && ok && port <= 65535) {
        setLocalPort(static_cast<quint16>(port));
    } else if (!settings.contains(QStringLiteral("port"))) {
        setLocalPort(CommsSettings::udpListenPort());
    }
    const int hostCount = settings.value(QStringLiteral("hostCount"), 0).toInt();
    {
        QMutexLocker locker(&_targetsMutex);
        _targets.clear();
    }
    QList<QPair<QString, quint16>> hosts;
    for (int i = 0; i < hostCount; ++i) {
        const QString hostKey = QStringLiteral("host%1").arg(i);
        const QString portKey = QStringLiteral("port%1").arg(i);
        if (settings.contains(hostKey) && settings.contains(portKey)) {
            hosts.append({settings.value(hostKey).toString(), static_cast<quint16>(settings.value(portKey).toUInt())});
        }
    }
    settings.endGroup();
    for (const auto &host : std::as_const(hosts)) {
        addHost(host.first, host.second);
    }
    _updateHostList();
}

void UDPConfiguration::saveSettings(QSettings &settings, const QString &root) const
{
    const QList<UDPClient> current = targets();
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("port"), _localPort);
    settings.setValue(QStringLiteral("hostCount"), current.count());
    for (int i = 0; i < current.count(); ++i) {
        const UDPClient &target = current[i];
        settings.setValue(QStringLiteral("host%1").arg(i), target.host.isEmpty() ? target.address.toString() : target.host);
        settings.setValue(QStringLiteral("port%1").arg(i), target.port);
    }
    settings.endGroup();
}

void UDPConfiguration::_updateHostList()
{
    QStringList list;
    {
        QMutexLocker locker(&_targetsMutex);
        for (const SharedUDPClientPtr &target : std::as_const(_targets)) {
            const QString host = target->host.isEmpty() ? target->address.toString() : target->host;
            list.append(QStringLiteral("%1:%2").arg(host).arg(target->port));
        }
    }
    _hostList = list;
    emit hostListChanged();
}

// ---------------------------------------------------------------------------------------------
// UDPWorker

UDPWorker::UDPWorker(const std::shared_ptr<UDPConfiguration> &config, QObject *parent)
    : QObject(parent)
    , _config(config)
{
    qCDebug(UDPLinkLog) << this;
}

UDPWorker::~UDPWorker()
{
    disconnectLink();
    qCDebug(UDPLinkLog) << this;
}

void UDPWorker::setLearnedPeerLimits(int maxPeers, int silenceTimeoutMs)
{
    UDPLinkDetail::maxLearnedPeers = qMax(1, maxPeers);
    UDPLinkDetail::learnedPeerTimeoutMs = qMax(1, silenceTimeoutMs);
}

int UDPWorker::maxLearnedPeers()
{
    return UDPLinkDetail::maxLearnedPeers.load();
}

int UDPWorker::learnedPeerTimeoutMs()
{
    return UDPLinkDetail::learnedPeerTimeoutMs.load();
}

QList<UDPClient> UDPWorker::learnedPeers() const
{
    QMutexLocker locker(&_peersMutex);
    QList<UDPClient> peers;
    for (const LearnedPeer &peer : _learnedPeers) {
        peers.append(UDPClient{QString(), peer.address, peer.port});
    }
    return peers;
}

void UDPWorker::setupSocket()
{
    if (_socket) {
        return;
    }
    _socket = new QUdpSocket(this);
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    _ownAddresses = QSet<QHostAddress>(addresses.cbegin(), addresses.cend());
    _socket->setProxy(QNetworkProxy::NoProxy);

    (void) connect(_socket, &QUdpSocket::connected, this, &UDPWorker::_onSocketConnected);
    (void) connect(_socket, &QUdpSocket::disconnected, this, &UDPWorker::_onSocketDisconnected);
    (void) connect(_socket, &QUdpSocket::readyRead, this, &UDPWorker::_onSocketReadyRead);
    (void) connect(_socket, &QUdpSocket::errorOccurred, this, &UDPWorker::_onSocketErrorOccurred);
    (void) connect(_socket, &QUdpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        qCDebug(UDPLinkLog) << "UDP State Changed:" << state;
        if (state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState) {
            _onSocketDisconnected();
        } else if (state == QAbstractSocket::BoundState) {
            _onSocketConnected();
        }
    });
    if (UDPLinkLog().isDebugEnabled()) {
        (void) connect(_socket, &QUdpSocket::hostFound, this, []() { qCDebug(UDPLinkLog) << "UDP Host Found"; });
    }
}

void UDPWorker::connectLink()
{
    if (!_socket) {
        setupSocket();
    }
    if (_connected) {
        qCWarning(UDPLinkLog) << "Already connected to" << _config->localPort();
        return;
    }
    _errorReported = false;
    const QStringList failed = _config->resolveTargets();
    if (!failed.isEmpty()) {
        const QString message = tr("Could not resolve host: %1").arg(failed.join(QStringLiteral(", ")));
        if (_config->requireResolvedHosts()) {
            emit errorOccurred(message);
            _errorReported = true;
            _onSocketDisconnected();
            return;
        }
        qCWarning(UDPLinkLog) << message << "- listening without those targets";
    }

    const quint16 port = _config->localPort();
    qCDebug(UDPLinkLog) << "Attempting to bind to port:" << port;
    if (_socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCDebug(UDPLinkLog) << "Attempting to join multicast group:" << UDPLinkDetail::multicastGroup.toString();
        if (!_socket->joinMulticastGroup(UDPLinkDetail::multicastGroup)) {
            qCWarning(UDPLinkLog) << "Failed to join multicast group";
        }
    } else {
        qCWarning(UDPLinkLog) << "Failed to bind UDP socket to port" << port;
        if (!_errorReported) {
            emit errorOccurred(tr("Failed to bind UDP socket to port"));
            _errorReported = true;
        }
        _onSocketDisconnected();
    }
}

void UDPWorker::disconnectLink()
{
    if (!_connected || !_socket) {
        qCDebug(UDPLinkLog) << "Already disconnected";
        return;
    }
    qCDebug(UDPLinkLog) << "Disconnecting UDP link";
    (void) _socket->leaveMulticastGroup(UDPLinkDetail::multicastGroup);
    _socket->close();
    QMutexLocker locker(&_peersMutex);
    _learnedPeers.clear();
    _heartbeatEndpoints.clear();
}

qint64 UDPWorker::_signingSetupTarget(const QByteArray &data)
{
    // Cheap header test first: a MAVLink 2 frame whose message id is SETUP_SIGNING.
    if (data.size() < 12 || static_cast<uint8_t>(data[0]) != MAVLINK_STX) {
        return -1;
    }
    const uint8_t incompat = static_cast<uint8_t>(data[2]);
    const int msgidOffset = (incompat & MAVLINK_IFLAG_SYSID32) ? 10 : 7;
    if (data.size() < msgidOffset + 3) {
        return -1;
    }
    const auto byteAt = [&data](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
    const uint32_t msgid = byteAt(msgidOffset) | (byteAt(msgidOffset + 1) << 8) | (byteAt(msgidOffset + 2) << 16);
    if (msgid != UDPLinkDetail::setupSigningMessageId) {
        return -1;
    }
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    mavlink_message_t message{};
    for (const char c : data) {
        if (mavlink_frame_char_buffer(&buffer, &status, static_cast<uint8_t>(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
            return mavlink_msg_target_system(&message);
        }
    }
    // A SETUP_SIGNING header without a complete frame: addressed to nobody.
    return 0;
}

bool UDPWorker::_sendDatagram(const QByteArray &data, const QHostAddress &address, quint16 port)
{
    if (_socket->writeDatagram(data, address, port) < 0) {
        qCWarning(UDPLinkLog) << "Could Not Send Data - Write Failed!";
        return false;
    }
    return true;
}

void UDPWorker::writeData(const QByteArray &data)
{
    if (!_connected || !_socket) {
        emit errorOccurred(tr("Could Not Send Data - Link is Disconnected!"));
        return;
    }

    bool sentAny = false;
    const qint64 signingTarget = _signingSetupTarget(data);
    if (signingTarget >= 0) {
        // A signing key goes to the vehicle's own heartbeat endpoint and nowhere else.
        QPair<QHostAddress, quint16> endpoint;
        bool known = false;
        {
            QMutexLocker locker(&_peersMutex);
            const auto it = _heartbeatEndpoints.constFind(static_cast<uint32_t>(signingTarget));
            if (signingTarget > 0 && it != _heartbeatEndpoints.cend()) {
                endpoint = it.value();
                known = true;
            }
        }
        if (known) {
            sentAny = _sendDatagram(data, endpoint.first, endpoint.second);
        } else {
            qCWarning(UDPLinkLog) << "SETUP_SIGNING not sent: no heartbeat endpoint known for system" << signingTarget;
        }
    } else {
        const QList<UDPClient> targets = _config->targets();
        QMutexLocker locker(&_peersMutex);
        _expirePeers();
        for (const UDPClient &target : targets) {
            if (target.address.isNull()) {
                continue;
            }
            bool isPeer = false;
            for (const LearnedPeer &peer : std::as_const(_learnedPeers)) {
                if (peer.address == target.address && peer.port == target.port) {
                    isPeer = true;
                    break;
                }
            }
            if (!isPeer) {
                sentAny = _sendDatagram(data, target.address, target.port) || sentAny;
            }
        }
        for (const LearnedPeer &peer : std::as_const(_learnedPeers)) {
            sentAny = _sendDatagram(data, peer.address, peer.port) || sentAny;
        }
    }
    // Only bytes that left are reported (and so logged) as sent.
    if (sentAny) {
        emit dataSent(data);
    }
}

void UDPWorker::_expirePeers()
{
    const int timeoutMs = UDPLinkDetail::learnedPeerTimeoutMs.load();
    for (qsizetype i = _learnedPeers.count() - 1; i >= 0; --i) {
        if (_learnedPeers[i].lastHeard.hasExpired(timeoutMs)) {
            qCDebug(UDPLinkLog) << "UDP peer silent, forgetting:" << _learnedPeers[i].address << _learnedPeers[i].port;
            const QHostAddress address = _learnedPeers[i].address;
            const quint16 port = _learnedPeers[i].port;
            _learnedPeers.removeAt(i);
            for (auto it = _heartbeatEndpoints.begin(); it != _heartbeatEndpoints.end();) {
                it = (it.value().first == address && it.value().second == port) ? _heartbeatEndpoints.erase(it) : std::next(it);
            }
        }
    }
}

void UDPWorker::_noteSender(const QHostAddress &address, quint16 port, const QByteArray &datagram)
{
    // A sender becomes a peer only when its datagram holds at least one valid frame.
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    mavlink_message_t message{};
    bool valid = false;
    QList<uint32_t> heartbeatSystems;
    for (const char c : datagram) {
        if (mavlink_frame_char_buffer(&buffer, &status, static_cast<uint8_t>(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
            valid = true;
            if (message.msgid == UDPLinkDetail::heartbeatMessageId && !heartbeatSystems.contains(message.sysid)) {
                heartbeatSystems.append(message.sysid);
            }
        }
    }
    if (!valid) {
        return;
    }

    QMutexLocker locker(&_peersMutex);
    _expirePeers();
    bool found = false;
    for (LearnedPeer &peer : _learnedPeers) {
        if (peer.address == address && peer.port == port) {
            peer.lastHeard.start();
            found = true;
            break;
        }
    }
    if (!found) {
        const int limit = UDPLinkDetail::maxLearnedPeers.load();
        while (_learnedPeers.count() >= limit) {
            // Forget the peer that has been silent longest.
            qsizetype oldest = 0;
            for (qsizetype i = 1; i < _learnedPeers.count(); ++i) {
                if (_learnedPeers[i].lastHeard.elapsed() > _learnedPeers[oldest].lastHeard.elapsed()) {
                    oldest = i;
                }
            }
            const LearnedPeer dropped = _learnedPeers.takeAt(oldest);
            for (auto it = _heartbeatEndpoints.begin(); it != _heartbeatEndpoints.end();) {
                it = (it.value().first == dropped.address && it.value().second == dropped.port) ? _heartbeatEndpoints.erase(it) : std::next(it);
            }
        }
        qCDebug(UDPLinkLog) << "UDP Adding target:" << address << port;
        LearnedPeer peer;
        peer.address = address;
        peer.port = port;
        peer.lastHeard.start();
        _learnedPeers.append(peer);
    }
    for (const uint32_t system : std::as_const(heartbeatSystems)) {
        _heartbeatEndpoints.insert(system, qMakePair(address, port));
    }
}

void UDPWorker::_onSocketReadyRead()
{
    if (!_connected) {
        emit errorOccurred(tr("Could Not Read Data - Link is Disconnected!"));
        return;
    }
    if (_socket->pendingDatagramSize() <= 0) {
        emit errorOccurred(tr("Could Not Read Data - No Data Available!"));
        return;
    }

    QByteArray batch;
    batch.reserve(UDPLinkDetail::receiveBatchBytes);
    QElapsedTimer batchTimer;
    batchTimer.start();
    bool emitted = false;
    while (_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        const QByteArray payload = datagram.data();
        if (!datagram.isValid() || payload.isEmpty()) {
            continue;
        }
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = static_cast<quint16>(datagram.senderPort());
        emit datagramReceived(payload, UDPLinkDetail::endpointText(sender, senderPort));

        batch.append(payload);
        if (batch.size() > UDPLinkDetail::receiveBatchBytes || batchTimer.elapsed() > UDPLinkDetail::receiveBatchMs) {
            emit dataReceived(batch);
            emitted = true;
            batch.clear();
            batch.reserve(UDPLinkDetail::receiveBatchBytes);
            batchTimer.restart();
        }

        QHostAddress peerAddress = sender;
        if (sender.isLoopback() || _ownAddresses.contains(sender)) {
            peerAddress = QHostAddress(QHostAddress::LocalHost);
        } else if (sender.protocol() == QAbstractSocket::IPv6Protocol) {
            bool isV4 = false;
            const quint32 v4 = sender.toIPv4Address(&isV4);
            if (isV4) {
                peerAddress = QHostAddress(v4);
            }
        }
        _noteSender(peerAddress, senderPort, payload);
    }
    if (!batch.isEmpty()) {
        emit dataReceived(batch);
    } else if (!emitted) {
        qCWarning(UDPLinkLog) << "No Data Available to Read!";
    }
}

void UDPWorker::_onSocketConnected()
{
    qCDebug(UDPLinkLog) << "UDP connected to" << _config->localPort();
    _connected = true;
    _errorReported = false;
    emit connected();
}

void UDPWorker::_onSocketDisconnected()
{
    qCDebug(UDPLinkLog) << "UDP disconnected from" << _config->localPort();
    _connected = false;
    _errorReported = false;
    emit disconnected();
}

void UDPWorker::_onSocketErrorOccurred(QAbstractSocket::SocketError socketError)
{
    const QString errorString = _socket ? _socket->errorString() : QString();
    qCWarning(UDPLinkLog) << "UDP Link error:" << socketError << errorString;
    if (!_errorReported) {
        _errorReported = true;
        emit errorOccurred(errorString);
    }
}

// ---------------------------------------------------------------------------------------------
// UDPLink

UDPLink::UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent)
    , _udpConfig(std::static_pointer_cast<UDPConfiguration>(config))
    , _worker(new UDPWorker(_udpConfig))
    , _workerThread(new QThread(this))
{
    qCDebug(UDPLinkLog) << this;
    _workerThread->setObjectName(QStringLiteral("UDP_%1").arg(_udpConfig->name()));
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &UDPWorker::setupSocket);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void) connect(_worker, &UDPWorker::connected, this, &UDPLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::disconnected, this, &UDPLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::errorOccurred, this, &UDPLink::_onErrorOccurred, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::dataReceived, this, &UDPLink::_onDataReceived, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::datagramReceived, this, &UDPLink::datagramReceived, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::dataSent, this, &UDPLink::_onDataSent, Qt::QueuedConnection);

    _workerThread->start(QThread::InheritPriority);
}

UDPLink::~UDPLink()
{
    if (_worker && _worker->isConnected()) {
        QMetaObject::invokeMethod(_worker, "disconnectLink", Qt::QueuedConnection);
        _transportDisconnected();
    }
    // The worker's own thread deletes it; a UDP worker is never terminated.
    _shutdownWorkerThread(_workerThread, UDPLinkLog(), false);
    qCDebug(UDPLinkLog) << this;
}

bool UDPLink::_connect()
{
    _noteConnectRequested();
    return QMetaObject::invokeMethod(_worker, "connectLink", Qt::QueuedConnection);
}

void UDPLink::disconnect()
{
    // Always handed to the worker, even while it is still connecting: the request is queued
    // behind the connect, so the worker closes whatever the connect opened. A connection
    // that completes meanwhile is not announced.
    _noteDisconnectRequested();
    (void) QMetaObject::invokeMethod(_worker, "disconnectLink", Qt::QueuedConnection);
}

bool UDPLink::isConnected() const
{
    return _worker && _worker->isConnected();
}

bool UDPLink::isSecureConnection() const
{
    QNetworkInformation *information = MOXNetworkHelper::initializeNetworkInformation();
    return information && information->transportMedium() == QNetworkInformation::TransportMedium::Ethernet;
}

void UDPLink::noteVehicleHeartbeat(uint32_t vehicleId)
{
    if (vehicleId > 0 && vehicleId < 256) {
        _vehicleLastSeen[vehicleId].start();
    }
}

QList<UDPClient> UDPLink::learnedPeers() const
{
    return _worker ? _worker->learnedPeers() : QList<UDPClient>();
}

void UDPLink::_writeBytes(const QByteArray &bytes)
{
    (void) QMetaObject::invokeMethod(_worker, "writeData", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
}

void UDPLink::_onConnected()
{
    _transportConnected(UDPLinkLog());
}

void UDPLink::_onDisconnected()
{
    _transportDisconnected();
}

void UDPLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(UDPLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("UDP Link Error"), tr("Link %1: %2").arg(linkConfiguration() ? linkConfiguration()->name() : QString(), errorString));
}

void UDPLink::_onDataReceived(const QByteArray &data)
{
    _receivedBytes += data.size();
    emit bytesReceived(this, data);
}

void UDPLink::_onDataSent(const QByteArray &data)
{
    emit bytesSent(this, data);
}
