#include "UDPLink.h"
#include "CommsSettings.h"
#include "MAVLinkFrameKinds.h"
#include "MAVLinkLib.h"
#include "MOXNetworkHelper.h"
#include "PromptThreadScheduling.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

MOX_LOGGING_CATEGORY(UDPLinkLog, "Comms.UDPLink")

namespace UDPLinkDetail {

const QHostAddress multicastGroup(QStringLiteral("224.0.0.1"));
constexpr uint32_t heartbeatMessageId = 0;
constexpr uint8_t autopilotComponentId = 1;   // MAV_COMP_ID_AUTOPILOT1
constexpr uint8_t gcsVehicleType = 6;         // MAV_TYPE_GCS
constexpr uint8_t invalidAutopilot = 8;       // MAV_AUTOPILOT_INVALID
constexpr qsizetype maxDatagramBytes = 65536;
// Datagrams taken from the socket in one call after the first.
constexpr int bulkDatagrams = 16;
// Vehicles send bursts of hundreds of datagrams at once (MAVLink FTP reads, parameter lists);
// the system's default receive buffer holds only a part of one on a fast link.
constexpr int receiveBufferBytes = 2 * 1024 * 1024;

#ifdef Q_OS_LINUX
/// Waits for `readable` in naps of UDPWorker::followNapUs until `untilNs` (UDPSender's steady
/// clock); whether it became readable (false also on a poll error).
bool napUntilReadable(pollfd &readable, qint64 untilNs)
{
    const timespec nap{0, long(UDPWorker::followNapUs) * 1000};
    for (;;) {
        const int result = ::ppoll(&readable, 1, &nap, nullptr);
        if (result > 0) {
            return true;
        }
        if (((result < 0) && (errno != EINTR)) || (UDPSender::steadyNowNs() >= untilNs)) {
            return false;
        }
    }
}
#endif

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

void UDPConfiguration::targetEndpoints(UDPPeerTable::Endpoints &endpoints) const
{
    endpoints.clear();
    QMutexLocker locker(&_targetsMutex);
    for (const SharedUDPClientPtr &target : _targets) {
        if (!target->address.isNull()) {
            endpoints.append(UDPEndpoint{target->address, target->port});
        }
    }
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

UDPWorker::UDPWorker(const std::shared_ptr<UDPConfiguration> &config, const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent)
    : QObject(parent)
    , _config(config)
    , _peers(std::make_shared<UDPPeerTable>())
    , _received(received)
    , _sender(std::make_shared<UDPSender>(config, _peers))
{
    qCDebug(UDPLinkLog) << this;
#ifdef Q_OS_LINUX
    // A send from another thread while reads are held: the worker reads again at once.
    _sender->setResumeReads([this]() { (void) QMetaObject::invokeMethod(this, &UDPWorker::_resumeImmediateReads, Qt::QueuedConnection); });
#endif
}

UDPWorker::~UDPWorker()
{
    _sender->setResumeReads(nullptr);
    disconnectLink();
#ifdef Q_OS_LINUX
    {
        QMutexLocker locker(&_readMutex);
        _closeReadDescriptor();
    }
#endif
    qCDebug(UDPLinkLog) << this;
}

QList<UDPClient> UDPWorker::learnedPeers() const
{
    QList<UDPClient> peers;
    for (const UDPEndpoint &peer : _peers->peers()) {
        peers.append(UDPClient{QString(), peer.address, peer.port});
    }
    return peers;
}

void UDPWorker::setupSocket()
{
    if (_socket) {
        return;
    }
    // This thread answers a transfer's steps itself (_followTransfer): woken by the vehicle's
    // answer, it takes the core at once instead of waiting for a frame being drawn to end its turn.
    if (!PromptThreadScheduling::shortenCurrentThreadSlice()) {
        qCDebug(UDPLinkLog) << "The reading thread keeps the scheduler's usual turns";
    }
    _socket = new QUdpSocket(this);
    // Made here, before any transfer: made at their first use, amid a transfer's steps, each
    // grew this object's list of children on this thread (see _sendAnswer).
#ifdef Q_OS_LINUX
    _holdTimer = _makeSingleShotTimer(&UDPWorker::_onHoldTimeout);
    _handOverTimer = _makeSingleShotTimer(&UDPWorker::_handOverHeldTelemetry);
#endif
    _dueTimer = _makeSingleShotTimer(&UDPWorker::runDueAnswers);
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    _ownAddresses = QSet<QHostAddress>(addresses.cbegin(), addresses.cend());
    _socket->setProxy(QNetworkProxy::NoProxy);

    (void) connect(_socket, &QUdpSocket::connected, this, &UDPWorker::_onSocketConnected);
    (void) connect(_socket, &QUdpSocket::disconnected, this, &UDPWorker::_onSocketDisconnected);
#ifndef Q_OS_LINUX
    // On Linux the worker watches the descriptor itself (_watchDescriptor).
    (void) connect(_socket, &QUdpSocket::readyRead, this, &UDPWorker::_onSocketReadyRead);
#endif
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

QTimer *UDPWorker::_makeSingleShotTimer(void (UDPWorker::*onTimeout)())
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    (void) connect(timer, &QTimer::timeout, this, onTimeout);
    return timer;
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
        _socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, UDPLinkDetail::receiveBufferBytes);
#ifdef Q_OS_LINUX
        // Qt asks every UDP socket for each datagram's destination and hop count; this link reads
        // neither, and the system would prepare both for every datagram received.
        const int descriptor = int(_socket->socketDescriptor());
        const int off = 0;
        (void) ::setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &off, sizeof(off));
        (void) ::setsockopt(descriptor, IPPROTO_IP, IP_RECVTTL, &off, sizeof(off));
#endif
        // The system may give less than asked (it caps the size): held reads leave room to spare.
        _maxHeldDatagrams = maxHeldDatagramsFor(_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt());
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
    // No send may use the descriptor once it is closed (the number could be reused).
    _sender->setDescriptor(-1);
#ifdef Q_OS_LINUX
    {
        // Nor any read: the link may be reading the socket itself. (Closing reports the
        // disconnection at once, which takes the lock again: it is closed outside.)
        QMutexLocker locker(&_readMutex);
        _closeReadDescriptor();
        _lastSender.clear();
    }
    _socket->close();
#else
    _socket->close();
    _lastSender.clear();
#endif
    _peers->clear();
}

QHostAddress UDPWorker::_peerAddress(const QHostAddress &sender) const
{
    if (sender.isLoopback() || _ownAddresses.contains(sender)) {
        return QHostAddress(QHostAddress::LocalHost);
    }
    if (sender.protocol() == QAbstractSocket::IPv6Protocol) {
        bool isV4 = false;
        const quint32 v4 = sender.toIPv4Address(&isV4);
        if (isV4) {
            return QHostAddress(v4);
        }
    }
    return sender;
}

void UDPWorker::_onSocketReadyRead()
{
    if (!_connected) {
        // Read and dropped: a socket that announced datagrams and saw none taken announces no
        // more, and the link would not read again once connected.
        char dropped[1];
        while (_socket->hasPendingDatagrams() && (_socket->readDatagram(dropped, sizeof(dropped)) >= 0)) {
        }
        emit errorOccurred(tr("Could Not Read Data - Link is Disconnected!"));
        return;
    }
    (void) _readAvailable();
}

int UDPWorker::maxHeldDatagramsFor(int receiveBufferBytes)
{
    return std::max(minHeldDatagrams, receiveBufferBytes / 2 / heldDatagramBytes);
}

bool UDPWorker::answersAwaitedAt(qint64 nowNs, qint64 lastQuestionNs, qint64 lastTransferAnswerNs)
{
    constexpr qint64 windowNs = qint64(answerWindowMs) * 1000000;
    const auto within = [nowNs](qint64 thenNs) { return (thenNs > 0) && ((nowNs - thenNs) < windowNs); };
    return within(lastQuestionNs) || within(lastTransferAnswerNs);
}

int UDPWorker::nextHoldMs(int count, qint64 elapsedNs, int maxHeld, qint64 sinceQuestionNs, int filledHolds)
{
    constexpr qint64 nsPerMs = 1000000;
    constexpr qint64 nsPerSecond = 1000000000;
    qint64 hold = holdMs;
    if ((count > 0) && (elapsedNs > 0)) {
        const bool fast = (elapsedNs >= qint64(rateWindowMs) * nsPerMs) && (qint64(count) * nsPerSecond >= qint64(fastStreamDatagramsPerSecond) * elapsedNs);
        if (fast || (filledHolds >= steadyStreamHolds)) {
            hold = fastHoldMs;
        }
        // The time the last reads' rate takes to bring maxHeld datagrams.
        hold = std::min(hold, elapsedNs / count * maxHeld / nsPerMs);
    }
    if (sinceQuestionNs >= 0) {
        hold = std::min(hold, sinceQuestionNs / nsPerMs);
    }
    return int(std::clamp<qint64>(hold, minHoldMs, std::max(holdMs, fastHoldMs)));
}

#ifdef Q_OS_LINUX
void UDPWorker::_onDescriptorReadable()
{
    if (!_connected) {
        return;
    }
    if (directReads()) {
        // The link reads the socket itself for now; it hands it back with _resumeImmediateReads.
        _readNotifier->setEnabled(false);
        _sender->setReadsHeld(false);
        _received->setNextReadWithinMs(-1);
        return;
    }
    // While the station awaits an answer amid a busy stream, every datagram is read as it comes
    // (the answer must not wait), but only one that may be an answer wakes the link: the
    // stream's telemetry joins it, in order, or is handed over a moment later. At thousands of
    // datagrams a second each of them had woken the GUI thread for as long as the answer was
    // awaited.
    const qint64 now = UDPSender::steadyNowNs();
    const bool streaming = (now - _lastArrivalNs) < qint64(busyGapUs) * 1000;
    int answered = 0;
    int count = _readAvailable(streaming && _inAnswerWindow(now), &answered);
    if (answered > 0) {
        count += _followTransfer();
    }
    _holdReadsWhenBusy(count);
}

int UDPWorker::_followTransfer()
{
    // The vehicle answers a transfer's step within microseconds: the next answer is waited for
    // on the socket, as a client of its own would, and answered as it is read. Each round of the
    // event loop in between cost more than the answer's own handling.
    // A datagram of the vehicle's telemetry may come on its own between two steps: the wait goes
    // on until no step came for followTransferWaitMs. Past the looks below, it is slept in short
    // naps (followNapUs).
    int count = 0;
    constexpr qint64 waitNs = qint64(followTransferWaitMs) * 1000000;
    constexpr qint64 spinMaxNs = qint64(burstSpinMaxUs) * 1000;
    qint64 lastStepNs = UDPSender::steadyNowNs();
    const qint64 until = lastStepNs + qint64(followTransferMaxMs) * 1000000;
    qint64 lastBurstReadNs = 0;  // the last read that brought a burst's packets, 0: none
    qint64 burstGapNs = 0;       // the time between the last two such reads
    qint64 lastAnsweredNs = 0;   // the last read the rules answered (a step sent), 0: none
    qint64 stepGapNs = 0;        // the time between the last two such reads
    bool coreTaken = false;      // a look between steps gave the core away for long
    while (_connected && !directReads() && (_readDescriptor >= 0)) {
        const qint64 waitedNs = UDPSender::steadyNowNs() - lastStepNs;
        pollfd readable{_readDescriptor, POLLIN, 0};
        bool ready = false;
        if ((lastBurstReadNs > 0) && (burstGapNs > 0) && (burstGapNs <= spinMaxNs)) {
            // Inside a burst: the next packet is due within microseconds.
            const qint64 spinUntil = lastBurstReadNs + 2 * burstGapNs;
            do {
                ready = ::poll(&readable, 1, 0) > 0;
            } while (!ready && (UDPSender::steadyNowNs() < spinUntil));
        } else if (!coreTaken && (lastAnsweredNs > 0) && (stepGapNs > 0) && (stepGapNs <= spinMaxNs)) {
            // A step just sent to a vehicle that answers within microseconds: its answer is looked
            // for without sleeping, for twice the last step's time. Asleep, this thread was woken
            // onto the core the GUI thread had taken meanwhile, and waited there for the GUI
            // thread's turn to end (a millisecond) while the other core idled. The core is
            // offered to whoever waits for it (the vehicle on this host, woken by the step) at
            // each look.
            // A look that gave the core away for longer than the vehicle takes to answer ran
            // someone else's turn (the GUI's, or the threads drawing the window on the processor):
            // each further offer would lose the core for as long again, and this thread, always
            // offering, is the last to get it back. Asleep it is woken by the answer: the looks
            // stop until this follow of the transfer ends.
            const qint64 spinUntil = lastAnsweredNs + 2 * stepGapNs;
            do {
                ready = ::poll(&readable, 1, 0) > 0;
                if (!ready) {
                    const qint64 offeredNs = UDPSender::steadyNowNs();
                    (void) ::sched_yield();
                    if ((UDPSender::steadyNowNs() - offeredNs) > stepGapNs) {
                        coreTaken = true;
                        break;
                    }
                }
            } while (!ready && (UDPSender::steadyNowNs() < spinUntil));
        }
        if (!ready && ((waitedNs >= waitNs) || !UDPLinkDetail::napUntilReadable(readable, lastStepNs + waitNs))) {
            // The transfer paused or ended: the steps answered so far go to the GUI thread now.
            _handOverHeldTelemetry();
            break;
        }
        int answered = 0;
        int insideBurst = 0;
        // Amid a transfer the stream's telemetry joins the next answer's hand-over.
        count += _readAvailable(true, &answered, &insideBurst);
        const qint64 now = UDPSender::steadyNowNs();
        if (answered > 0) {
            lastStepNs = now;
            if (insideBurst == 0) {
                stepGapNs = (lastAnsweredNs > 0) ? (now - lastAnsweredNs) : 0;
                lastAnsweredNs = now;
            }
        }
        if ((insideBurst > 0) && (answered == 0)) {
            burstGapNs = (lastBurstReadNs > 0) ? (now - lastBurstReadNs) : 0;
            lastBurstReadNs = now;
        } else {
            // The burst's end came (or other traffic): no packet of a burst is due now.
            lastBurstReadNs = 0;
            burstGapNs = 0;
        }
        if (now >= until) {
            break;
        }
    }
    return count;
}

void UDPWorker::_holdReadsWhenBusy(int count)
{
    if (count == 0 || !_readNotifier) {
        return;
    }
    // Every wake-up of a thread costs far more than taking one more datagram with the same
    // system call. A stream whose datagrams keep coming close together is read a moment later
    // in one go (its bytes reach the link at most holdMs late, and the GUI thread shows them as
    // it takes them; at a hundred datagrams a second that is one wake-up of this thread and the
    // GUI thread for every six or seven datagrams instead of one for each); a quiet stream, and
    // the answer to anything the station has just sent, are read at once.
    const qint64 now = UDPSender::steadyNowNs();
    const qint64 gapNs = now - _lastArrivalNs;
    const bool busy = gapNs < qint64(busyGapUs) * 1000;
    _lastArrivalNs = now;
    const bool answerAwaited = _answerAwaited(now);
    if (!busy || answerAwaited) {
        return;
    }
    _readNotifier->setEnabled(false);
    _sender->setReadsHeld(true);
    _filledHolds = 0;
    const int holdMs = nextHoldMs(count, gapNs, _maxHeldDatagrams, _sinceQuestionNs(now));
    _received->setNextReadWithinMs(holdMs);
    _holdTimer->start(holdMs);
}

void UDPWorker::_onHoldTimeout()
{
    if (!_connected || !_readNotifier || directReads()) {
        return;
    }
    const int count = _readAvailable();
    const bool answerAwaited = _answerAwaited(UDPSender::steadyNowNs());
    if (count == 0 || answerAwaited) {
        // Quiet again (or the station asked something): each datagram is read as it comes.
        _resumeImmediateReads();
        return;
    }
    const qint64 now = UDPSender::steadyNowNs();
    const qint64 heldNs = now - _lastArrivalNs;
    _lastArrivalNs = now;
    _filledHolds = std::min(_filledHolds + 1, steadyStreamHolds);
    const int holdMs = nextHoldMs(count, heldNs, _maxHeldDatagrams, _sinceQuestionNs(now), _filledHolds);
    _received->setNextReadWithinMs(holdMs);
    _holdTimer->start(holdMs);
}

qint64 UDPWorker::_sinceQuestionNs(qint64 nowNs) const
{
    const qint64 asked = _sender->lastQuestionNs();
    return (asked > 0) ? (nowNs - asked) : -1;
}

bool UDPWorker::_inAnswerWindow(qint64 nowNs) const
{
    return (_sender->questionsSent() != _sendsSeen) || answersAwaitedAt(nowNs, _sender->lastQuestionNs(), _lastTransferAnswerNs.load(std::memory_order_relaxed));
}

void UDPWorker::_handOverHeldTelemetry()
{
    if (_received->wakeIfWaiting()) {
        emit dataReady();
    }
}

bool UDPWorker::_answerAwaited(qint64 nowNs)
{
    const quint64 sends = _sender->questionsSent();
    const bool sentSinceLastLook = (sends != _sendsSeen);
    _sendsSeen = sends;
    return sentSinceLastLook || answersAwaitedAt(nowNs, _sender->lastQuestionNs(), _lastTransferAnswerNs.load(std::memory_order_relaxed));
}

void UDPWorker::_resumeImmediateReads()
{
    _received->setNextReadWithinMs(-1);
    _sender->setReadsHeld(false);
    if (_holdTimer) {
        _holdTimer->stop();
    }
    if (_readNotifier) {
        _readNotifier->setEnabled(true);
    }
}

void UDPWorker::_closeReadDescriptor()
{
    // Called with _readMutex held.
    if ((_readDescriptor >= 0) && _readDescriptorOwned) {
        (void) ::close(_readDescriptor);
    }
    _readDescriptor = -1;
    _readDescriptorOwned = false;
}

void UDPWorker::_watchDescriptor()
{
    const qintptr descriptor = readDescriptor();
    if (_readNotifier && (_readNotifier->socket() == descriptor)) {
        return;
    }
    delete _readNotifier;
    _readNotifier = nullptr;
    if (descriptor < 0) {
        return;
    }
    // The worker reads the socket itself: one wake-up and one system call take every waiting
    // datagram. The socket object's own read notification is left unanswered, so it switches
    // itself off after its first datagram. The worker watches a descriptor of its own for the
    // same socket: an event dispatcher may take one read notifier per descriptor only (Qt's
    // plain one refuses the second, and the link would never read).
    _readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    (void) connect(_readNotifier, &QSocketNotifier::activated, this, &UDPWorker::_onDescriptorReadable);
}
#endif

bool UDPWorker::_answer(const char *data, qint64 size)
{
    return _sendAnswer(_workerAnswers->offer(data, size));
}

void UDPWorker::runDueAnswers()
{
    if (!_dueTimer) {
        return;  // before the socket's set-up
    }
    if (!_workerAnswers || !_workerAnswers->hasDue()) {
        _dueTimer->stop();
        return;
    }
    qint64 now = UDPSender::steadyNowNs();
    qint64 next = -1;
    QByteArray due = _workerAnswers->runDue(now, next);
    if (due.isEmpty() && (next >= 0) && (next - now <= dueSleepMaxNs)) {
        // A timer ends on a whole millisecond: the last stretch is slept to the moment itself.
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
        now = UDPSender::steadyNowNs();
        due = _workerAnswers->runDue(now, next);
    }
    // Taken in by the link with the next datagrams it is handed (the answers to these).
    (void) _sendAnswer(due);
    if (next < 0) {
        _dueTimer->stop();
        return;
    }
    // Woken a little early, the rest slept (above).
    const qint64 waitNs = std::max<qint64>(0, next - UDPSender::steadyNowNs() - dueSleepMaxNs / 2);
    _dueTimer->start(int(std::min<qint64>(waitNs / 1000000, 60 * 60 * 1000)));
}

bool UDPWorker::_sendAnswer(const QByteArray &answer)
{
    if (answer.isEmpty()) {
        return false;
    }
    if (_sender->send(answer) != UDPSender::Result::Sent) {
        // Not sent: the rules forget it; their receiver sends the step itself when it takes the
        // answer in.
        _workerAnswers->notSent();
        return false;
    }
    QMutexLocker locker(&_answersSentMutex);
    if (_answersSentLengths.capacity() == 0) {
        // Room for a transfer's steps until the link takes them, in blocks too large for the
        // allocator's per-thread cache: they come from this thread's own heap. Grown step by
        // step from small blocks, they were at times blocks of the GUI thread's heap (the cache
        // hands out whatever this thread freed last), and growing one takes that heap's lock,
        // which the GUI thread holds for over a millisecond while it faults in a fresh huge
        // page: the vehicle's answer waited as long.
        _answersSentBytes.reserve(answersSentReserveBytes);
        _answersSentLengths.reserve(answersSentReserveSteps);
    }
    _answersSentBytes.append(answer.constData(), answer.size());
    _answersSentLengths.append(answer.size());
    return true;
}

bool UDPWorker::_takeDatagram(const char *data, qint64 size, const QHostAddress &sender, quint16 senderPort, bool holdTelemetry, ReadOutcome &outcome,
                              bool answeredAhead)
{
    ++outcome.count;
    if (_announceDatagrams.load(std::memory_order_relaxed)) {
        emit datagramReceived(QByteArray(data, size), UDPLinkDetail::endpointText(sender, senderPort));
    }
    if (sender != _lastSender) {
        // Many senders share one address (vehicles on one host): the peer's address is
        // worked out again only when the address changes, not for every other port.
        _lastSender = sender;
        _lastPeer.address = _peerAddress(sender);
    }
    _lastSenderPort = senderPort;
    _lastPeer.port = senderPort;
    const MAVLinkFrameKinds::ReceivedKinds kinds = MAVLinkFrameKinds::receivedKinds(data, size);
    outcome.transferAnswer = outcome.transferAnswer || kinds.transferAnswer;
    bool answered = answeredAhead;
    // A burst's packet before its end is never answered (the transfer's next step follows the
    // end): the rules do not look at it. Checking its frame and copying it out for each rule was
    // most of what such a packet cost this thread.
    if (!answeredAhead && kinds.transferAnswer && !kinds.insideFileBurst && _workerAnswers && !_workerAnswers->isEmpty()) {
        // The next step leaves before the answer is queued for the GUI thread.
        answered = _answer(data, size);
    } else if (kinds.insideFileBurst && _workerAnswers) {
        // Only shown to a rule that follows what the burst brings (a header read, no copy).
        _workerAnswers->showBurstPacket(data, size);
    }
    if (answered) {
        ++outcome.answered;
    }
    // The link is woken once for everything that arrives until it has taken it all. A datagram
    // this thread answered already waits like held telemetry (answerWindowMs at most, or until
    // the transfer pauses): the GUI thread takes a transfer's steps in by the hundred instead of
    // waking for each, and leaves the cores to the transfer meanwhile.
    // So do the packets of a file burst before its end, which is answered here: the GUI thread,
    // woken for the first of them, took the core this thread needed for the rest of the burst.
    const bool heldInBurst = holdTelemetry && !answered && kinds.insideFileBurst;
    if (kinds.insideFileBurst) {
        ++outcome.insideBurst;
    }
    const bool wakeNow = (!holdTelemetry || !kinds.answersNothing) && !answered && !heldInBurst;
    outcome.held = outcome.held || !wakeNow;
    outcome.wake = _received->append(data, size, _lastPeer, wakeNow) || outcome.wake;
    return kinds.transferAnswer;
}

QList<QByteArray> UDPWorker::takeAnswersSent()
{
    QByteArray bytes;
    QList<qsizetype> lengths;
    {
        QMutexLocker locker(&_answersSentMutex);
        bytes = std::exchange(_answersSentBytes, QByteArray());
        lengths = std::exchange(_answersSentLengths, QList<qsizetype>());
    }
    QList<QByteArray> sent;
    sent.reserve(lengths.size());
    qsizetype at = 0;
    for (const qsizetype length : std::as_const(lengths)) {
        sent.append(bytes.mid(at, length));
        at += length;
    }
    return sent;
}

#ifdef Q_OS_LINUX
UDPWorker::ReadOutcome UDPWorker::_readIntoQueue(bool holdTelemetry, const DatagramSeen &transferAnswer)
{
    ReadOutcome outcome;
    {
        QMutexLocker locker(&_readMutex);
        if (_readDescriptor < 0) {
            outcome.open = false;
            return outcome;
        }
        const bool rules = _workerAnswers && !_workerAnswers->isEmpty();
        // One pointer captured: the take is held inside its std::function, not allocated for
        // every read.
        struct Read {
            UDPWorker *worker;
            bool holdTelemetry;
            ReadOutcome &outcome;
            const DatagramSeen &transferAnswer;
        } read{this, holdTelemetry, outcome, transferAnswer};
        _readPendingInBulk(
            _readDescriptor,
            [context = &read](const char *data, qint64 size, const QHostAddress &sender, quint16 senderPort, bool answeredAhead) {
                if (context->worker->_takeDatagram(data, size, sender, senderPort, context->holdTelemetry, context->outcome, answeredAhead)
                    && context->transferAnswer) {
                    context->transferAnswer(data, size);
                }
            },
            rules ? BulkAnswerAhead([this](const char *data, qint64 size) { return _answer(data, size); }) : BulkAnswerAhead());
    }
    if (outcome.transferAnswer) {
        _lastTransferAnswerNs.store(UDPSender::steadyNowNs(), std::memory_order_relaxed);
    }
    return outcome;
}

UDPWorker::ReadOutcome UDPWorker::readDirect(const DatagramSeen &transferAnswer)
{
    return _readIntoQueue(false, transferAnswer);
}

int UDPWorker::readDescriptor() const
{
    QMutexLocker locker(&_readMutex);
    return _readDescriptor;
}

void UDPWorker::setDirectReads(bool on)
{
    if (_directReads.exchange(on, std::memory_order_acq_rel) == on) {
        return;
    }
    if (on) {
        // The worker's next wake-up switches its notifier off and leaves the datagram to the link.
        return;
    }
    // Back to the worker: it reads as datagrams come, until the stream is busy again.
    (void) QMetaObject::invokeMethod(this, &UDPWorker::_resumeImmediateReads, Qt::QueuedConnection);
}
#endif

int UDPWorker::_readAvailable(bool holdTelemetry, int *answered, int *insideBurst)
{
#ifdef Q_OS_LINUX
    const ReadOutcome outcome = _readIntoQueue(holdTelemetry);
    if (answered) {
        *answered = outcome.answered;
    }
    if (insideBurst) {
        *insideBurst = outcome.insideBurst;
    }
    if (outcome.wake) {
        emit dataReady();
    }
    if (outcome.held && !outcome.wake) {
        // Telemetry read while an answer is awaited waits for the answer's wake-up, or this long.
        if (!_handOverTimer->isActive()) {
            _handOverTimer->start(answerWindowMs);
        }
    }
    return outcome.count;
#else
    ReadOutcome outcome;
    if (_datagramBuffer.size() != UDPLinkDetail::maxDatagramBytes) {
        _datagramBuffer.resize(UDPLinkDetail::maxDatagramBytes);
    }
    bool readable = true;
    bool readAny = false;
    QHostAddress sender;
    quint16 senderPort = 0;
    while (_socket->hasPendingDatagrams()) {
        const qint64 size = _socket->readDatagram(_datagramBuffer.data(), _datagramBuffer.size(), &sender, &senderPort);
        if (size < 0) {
            readable = false;
            break;
        }
        if (size > 0) {
            readAny = true;
            _takeDatagram(_datagramBuffer.constData(), size, sender, senderPort, holdTelemetry, outcome);
        }
    }
    if (!readAny && !readable) {
        emit errorOccurred(tr("Could Not Read Data - No Data Available!"));
    }
    if (outcome.wake) {
        emit dataReady();
    }
    if (answered) {
        *answered = outcome.answered;
    }
    return outcome.count;
#endif
}

#ifdef Q_OS_LINUX
void UDPWorker::_readPendingInBulk(int descriptor, const BulkTake &take, const BulkAnswerAhead &answerAhead)
{
    if (descriptor < 0) {
        return;
    }
    if (_bulk.empty()) {
        _bulk.resize(size_t(UDPLinkDetail::bulkDatagrams) * UDPLinkDetail::maxDatagramBytes);
        _bulkHeaders.resize(UDPLinkDetail::bulkDatagrams);
        _bulkVectors.resize(UDPLinkDetail::bulkDatagrams);
        _bulkSenders.resize(UDPLinkDetail::bulkDatagrams);
    }
    // The sender's address as Qt's type is made once for each new address, not for every read.
    sockaddr_storage &lastRaw = _bulkLastRaw;
    QHostAddress &lastAddress = _bulkLastAddress;
    const auto senderAddress = [&lastRaw, &lastAddress](const sockaddr_storage &raw) -> const QHostAddress & {
        const bool same = (raw.ss_family == lastRaw.ss_family)
                          && ((raw.ss_family == AF_INET)
                                  ? (reinterpret_cast<const sockaddr_in &>(raw).sin_addr.s_addr == reinterpret_cast<const sockaddr_in &>(lastRaw).sin_addr.s_addr)
                                  : ((std::memcmp(&reinterpret_cast<const sockaddr_in6 &>(raw).sin6_addr, &reinterpret_cast<const sockaddr_in6 &>(lastRaw).sin6_addr, sizeof(in6_addr)) == 0)
                                     && (reinterpret_cast<const sockaddr_in6 &>(raw).sin6_scope_id == reinterpret_cast<const sockaddr_in6 &>(lastRaw).sin6_scope_id)));
        if (!same || lastAddress.isNull()) {
            lastRaw = raw;
            lastAddress = QHostAddress(reinterpret_cast<const sockaddr *>(&raw));
        }
        return lastAddress;
    };
    while (true) {
        for (int i = 0; i < UDPLinkDetail::bulkDatagrams; ++i) {
            _bulkVectors[size_t(i)].iov_base = _bulk.data() + size_t(i) * UDPLinkDetail::maxDatagramBytes;
            _bulkVectors[size_t(i)].iov_len = size_t(UDPLinkDetail::maxDatagramBytes);
            mmsghdr &header = _bulkHeaders[size_t(i)];
            header = mmsghdr{};
            header.msg_hdr.msg_name = &_bulkSenders[size_t(i)];
            header.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
            header.msg_hdr.msg_iov = &_bulkVectors[size_t(i)];
            header.msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(descriptor, _bulkHeaders.data(), unsigned(UDPLinkDetail::bulkDatagrams), MSG_DONTWAIT, nullptr);
        if (count < 0) {
            const int error = errno;
            if ((error != EAGAIN) && (error != EWOULDBLOCK) && (error != EINTR)) {
                // A pending socket error (an ICMP report, say) would wake the worker again and
                // again: reading it clears it.
                int pending = 0;
                socklen_t length = sizeof(pending);
                (void) ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length);
                qCDebug(UDPLinkLog) << "UDP receive error:" << std::strerror(error);
            }
            return;
        }
        if (count == 0) {
            return;
        }
        int answeredAhead = -1;
        if (answerAhead) {
            for (int i = count - 1; i > 0; --i) {
                const char *data = static_cast<const char *>(_bulkVectors[size_t(i)].iov_base);
                if (MAVLinkFrameKinds::endsFileBurst(data, qint64(_bulkHeaders[size_t(i)].msg_len))) {
                    if (answerAhead(data, qint64(_bulkHeaders[size_t(i)].msg_len))) {
                        answeredAhead = i;
                    }
                    break;
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            const mmsghdr &header = _bulkHeaders[size_t(i)];
            if (header.msg_len == 0) {
                continue;
            }
            const auto *address = reinterpret_cast<const sockaddr *>(&_bulkSenders[size_t(i)]);
            quint16 port = 0;
            if (address->sa_family == AF_INET) {
                port = ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port);
            } else if (address->sa_family == AF_INET6) {
                port = ntohs(reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
            } else {
                continue;
            }
            take(static_cast<const char *>(_bulkVectors[size_t(i)].iov_base), qint64(header.msg_len), senderAddress(_bulkSenders[size_t(i)]), port,
                 i == answeredAhead);
        }
        if (count < UDPLinkDetail::bulkDatagrams) {
            return;
        }
    }
}
#endif

void UDPWorker::_onSocketConnected()
{
    qCDebug(UDPLinkLog) << "UDP connected to" << _config->localPort();
    _connected = true;
    _errorReported = false;
    _sender->setDescriptor(int(_socket->socketDescriptor()));
#ifdef Q_OS_LINUX
    {
        QMutexLocker locker(&_readMutex);
        _closeReadDescriptor();
        const int socketDescriptor = int(_socket->socketDescriptor());
        _readDescriptor = ::fcntl(socketDescriptor, F_DUPFD_CLOEXEC, 0);
        _readDescriptorOwned = _readDescriptor >= 0;
        if (!_readDescriptorOwned) {
            // Still readable through the socket's own descriptor where the dispatcher allows two
            // notifiers on it (GLib's does).
            qCWarning(UDPLinkLog) << "No descriptor of its own to read the socket with:" << std::strerror(errno);
            _readDescriptor = socketDescriptor;
        }
    }
    _watchDescriptor();
#endif
    emit connected();
}

void UDPWorker::_onSocketDisconnected()
{
    qCDebug(UDPLinkLog) << "UDP disconnected from" << _config->localPort();
    _connected = false;
    _errorReported = false;
    _sender->setDescriptor(-1);
#ifdef Q_OS_LINUX
    {
        QMutexLocker locker(&_readMutex);
        _closeReadDescriptor();
    }
    _sender->setReadsHeld(false);
    _received->setNextReadWithinMs(-1);
    if (_holdTimer) {
        _holdTimer->stop();
    }
    if (_handOverTimer) {
        _handOverTimer->stop();
    }
    delete _readNotifier;
    _readNotifier = nullptr;
#endif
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
    , _worker(new UDPWorker(_udpConfig, receiveQueue()))
    , _workerThread(new QThread(this))
    , _peers(_worker->peerTable())
    , _sender(_worker->sender())
{
    qCDebug(UDPLinkLog) << this;
    _workerThread->setObjectName(QStringLiteral("UDP_%1").arg(_udpConfig->name()));
    _worker->setWorkerAnswers(_workerAnswers());
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &UDPWorker::setupSocket);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void) connect(_worker, &UDPWorker::connected, this, &UDPLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::disconnected, this, &UDPLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::errorOccurred, this, &UDPLink::_onErrorOccurred, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::dataReady, this, &UDPLink::_takeReceivedTurn, Qt::QueuedConnection);
    (void) connect(_worker, &UDPWorker::datagramReceived, this, &UDPLink::datagramReceived, Qt::QueuedConnection);

    _workerThread->start(QThread::InheritPriority);
}

UDPLink::~UDPLink()
{
#ifdef Q_OS_LINUX
    _dropDirectNotifier();
#endif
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
#ifdef Q_OS_LINUX
    // The GUI thread lets go of the socket before the worker closes it.
    _dropDirectNotifier();
#endif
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
    QList<UDPClient> peers;
    for (const UDPEndpoint &peer : _peers->peers()) {
        peers.append(UDPClient{QString(), peer.address, peer.port});
    }
    return peers;
}

void UDPLink::connectNotify(const QMetaMethod &signal)
{
    // Qt may call both notifications with one of its connection locks held, so neither asks
    // about connections here (that takes the same locks and can wait for ever).
    if ((signal == QMetaMethod::fromSignal(&UDPLink::datagramReceived)) && _worker) {
        // Somebody listens from now on: the very next datagram is announced.
        _worker->setAnnounceDatagrams(true);
    }
    LinkInterface::connectNotify(signal);
}

void UDPLink::disconnectNotify(const QMetaMethod &signal)
{
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&UDPLink::datagramReceived)) {
        // Whether anybody still listens is looked at once the disconnection is over.
        (void) QMetaObject::invokeMethod(this, &UDPLink::_updateDatagramAnnouncements, Qt::QueuedConnection);
    }
    LinkInterface::disconnectNotify(signal);
}

void UDPLink::_updateDatagramAnnouncements()
{
    // Each datagram is announced on its own only while somebody listens.
    if (_worker) {
        _worker->setAnnounceDatagrams(isSignalConnected(QMetaMethod::fromSignal(&UDPLink::datagramReceived)));
    }
}

std::shared_ptr<UDPLink::SenderParser> UDPLink::_senderParser(const UDPEndpoint &sender)
{
    std::shared_ptr<SenderParser> &parser = _senderParsers[sender];
    if (!parser) {
        if (_senderParsers.size() > maxSenderParsers) {
            // The least recently heard sender loses its parser (and a frame it was sending).
            auto oldest = _senderParsers.end();
            for (auto it = _senderParsers.begin(); it != _senderParsers.end(); ++it) {
                if (it.value() && (oldest == _senderParsers.end() || it.value()->lastUsed < oldest.value()->lastUsed)) {
                    oldest = it;
                }
            }
            if (oldest != _senderParsers.end()) {
                _senderParsers.erase(oldest);
            }
            return _senderParser(sender);
        }
        parser = std::make_shared<SenderParser>();
        parser->sender = sender;
        parser->status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    }
    return parser;
}

LinkReceiveParser UDPLink::receiveParser()
{
    if (!_deliveringParser) {
        return LinkInterface::receiveParser();
    }
    LinkReceiveParser parser;
    parser.buffer = &_deliveringParser->buffer;
    parser.status = &_deliveringParser->status;
    parser.owner = _deliveringParser;
    return parser;
}

void UDPLink::receivedFrameAccepted(const LinkReceiveParser &parser, const mavlink_message_t &message)
{
    auto *senderParser = static_cast<SenderParser *>(parser.owner.get());
    if (!senderParser) {
        return;
    }
    if (senderParser->notedInDelivery != _deliveries) {
        senderParser->notedInDelivery = _deliveries;
        const quint64 serial = _peers->noteSender(senderParser->sender);
        if (serial != senderParser->peerSerial) {
            // A peer anew (or again after it was forgotten): its systems are noted afresh.
            senderParser->peerSerial = serial;
            senderParser->notedSystems.reset();
        }
    }
    if ((message.sysid != 0) && !senderParser->notedSystems.test(message.sysid)) {
        senderParser->notedSystems.set(message.sysid);
        _peers->noteSystem(message.sysid, senderParser->sender);
    }
    if (message.msgid == UDPLinkDetail::heartbeatMessageId && message.compid == UDPLinkDetail::autopilotComponentId) {
        mavlink_heartbeat_t heartbeat;
        mavlink_msg_heartbeat_decode(&message, &heartbeat);
        if (heartbeat.type != UDPLinkDetail::gcsVehicleType && heartbeat.autopilot != UDPLinkDetail::invalidAutopilot) {
            _peers->noteVehicleHeartbeat(message.sysid, senderParser->sender);
        }
    }
}

void UDPLink::_writeBytes(const QByteArray &bytes)
{
    switch (_sender->send(bytes)) {
    case UDPSender::Result::Sent:
#ifdef Q_OS_LINUX
        if (MAVLinkFrameKinds::holdsTransferStep(bytes.constData(), bytes.size())) {
            _noteTransferStep();
        }
#endif
        // Only bytes that left are reported (and so logged) as sent.
        emit bytesSent(this, bytes);
        break;
    case UDPSender::Result::NotSent:
        break;
    case UDPSender::Result::Disconnected:
        _onErrorOccurred(tr("Could Not Send Data - Link is Disconnected!"));
        break;
    }
}

void UDPLink::_takeWorkerAnswersSent()
{
    const QList<QByteArray> sent = _worker->takeAnswersSent();
    if (sent.isEmpty()) {
        return;
    }
#ifdef Q_OS_LINUX
    _lastTransferActivityNs = UDPSender::steadyNowNs();
#endif
    const QPointer<UDPLink> self(this);
    for (const QByteArray &bytes : sent) {
        emit bytesSent(this, bytes);
        if (!self) {
            return;
        }
    }
}

void UDPLink::_workerAnswersChanged()
{
#ifdef Q_OS_LINUX
    if (_hasWorkerAnswers()) {
        // The rules answer on the worker's thread, which reads the socket while they are set.
        if (!_directReadsBeforeRules) {
            _directReadsBeforeRules = readsDirectly();
        }
        _stopDirectReads();
    } else if (_directReadsBeforeRules) {
        // The reads go back to where they were: a rule set and taken off within a transfer (a
        // short parameter list) would otherwise leave every later answer, a command's as well,
        // to wait for the worker's hand-over to the GUI thread.
        const bool resume = *_directReadsBeforeRules;
        _directReadsBeforeRules.reset();
        if (resume) {
            _startDirectReads();
        }
    }
#endif
    if (_workerAnswers()->hasDue() || _workerHadDue) {
        (void) QMetaObject::invokeMethod(_worker, &UDPWorker::runDueAnswers, Qt::QueuedConnection);
    }
    _workerHadDue = _workerAnswers()->hasDue();
}

void UDPLink::_onConnected()
{
    // A new connection starts every sender's stream afresh.
    _senderParsers.clear();
#ifdef Q_OS_LINUX
    _dropDirectNotifier();
    const int descriptor = _worker->readDescriptor();
    if (descriptor >= 0) {
        _directNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        _directNotifier->setEnabled(false);
        (void) connect(_directNotifier, &QSocketNotifier::activated, this, &UDPLink::_onDirectReadable);
    }
#endif
    _transportConnected(UDPLinkLog());
}

void UDPLink::_onDisconnected()
{
#ifdef Q_OS_LINUX
    _dropDirectNotifier();
#endif
    _transportDisconnected();
}

bool UDPLink::readsDirectly() const
{
#ifdef Q_OS_LINUX
    return _directNotifier && _directNotifier->isEnabled();
#else
    return false;
#endif
}

#ifdef Q_OS_LINUX
void UDPLink::_noteTransferStep()
{
    _lastTransferActivityNs = UDPSender::steadyNowNs();
    _startDirectReads();
}

void UDPLink::_startDirectReads()
{
    if (!_directNotifier || _directNotifier->isEnabled() || _hasWorkerAnswers()) {
        return;
    }
    _worker->setDirectReads(true);
    _directNotifier->setEnabled(true);
    if (!_directReadsTimer) {
        _directReadsTimer = new QTimer(this);
        _directReadsTimer->setInterval(directReadsQuietMs);
        (void) connect(_directReadsTimer, &QTimer::timeout, this, &UDPLink::_checkDirectReads);
    }
    _directReadsTimer->start();
}

void UDPLink::_onDirectReadable()
{
    // A transfer's answer is answered as it is read, unless received bytes still wait before it
    // (they are handed on first, and the answer's rule would judge it against stale state).
    const bool answerEarly = _hasEarlyAnswers() && (receiveQueue()->waitingBytes() == 0);
    _earlyAnswerDatagrams.clear();
    _earlyAnswerSizes.clear();
    const UDPWorker::ReadOutcome outcome = answerEarly ? _worker->readDirect([this](const char *data, qint64 size) {
        _earlyAnswerDatagrams.append(data, size);
        _earlyAnswerSizes.push_back(size);
    })
                                                       : _worker->readDirect();
    if (!outcome.open) {
        _stopDirectReads();
        return;
    }
    if (outcome.transferAnswer) {
        _lastTransferActivityNs = UDPSender::steadyNowNs();
    }
    const QPointer<UDPLink> self(this);
    qsizetype offset = 0;
    for (const qint64 size : _earlyAnswerSizes) {
        _offerEarlyAnswers(_earlyAnswerDatagrams.constData() + offset, size);
        if (!self) {
            return;
        }
        offset += size;
    }
    // What the worker queued before comes first; the answer is handled now, on this thread.
    _takeReceivedTurn();
}

void UDPLink::_checkDirectReads()
{
    if ((UDPSender::steadyNowNs() - _lastTransferActivityNs) >= qint64(directReadsQuietMs) * 1000000) {
        _stopDirectReads();
    }
}

void UDPLink::_stopDirectReads()
{
    if (_directReadsTimer) {
        _directReadsTimer->stop();
    }
    if (_directNotifier && _directNotifier->isEnabled()) {
        _directNotifier->setEnabled(false);
        // What comes from now on the worker reads and hands over as before.
        _worker->setDirectReads(false);
    }
}

void UDPLink::_dropDirectNotifier()
{
    _stopDirectReads();
    if (_directReadsBeforeRules) {
        // A new connection starts with the worker's reads.
        _directReadsBeforeRules = false;
    }
    delete _directNotifier;
    _directNotifier = nullptr;
}
#endif

void UDPLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(UDPLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("UDP Link Error"), tr("Link %1: %2").arg(linkConfiguration() ? linkConfiguration()->name() : QString(), errorString));
}

void UDPLink::_deliverReceived(const LinkReceiveQueue::Batch &batch)
{
    _receivedBytes += batch.data.size();
    const QPointer<UDPLink> self(this);
    // What the worker answered among these datagrams left before they were queued.
    _takeWorkerAnswersSent();
    if (!self) {
        return;
    }
    const std::shared_ptr<SenderParser> outer = _deliveringParser;
    qsizetype offset = 0;
    for (const LinkReceiveQueue::Run &run : batch.runs) {
        std::shared_ptr<SenderParser> parser = _senderParser(run.sender);
        parser->lastUsed = ++_deliveries;
        _deliveringParser = parser;
        const QByteArray bytes = batch.runs.size() == 1 ? batch.data : batch.data.sliced(offset, run.length);
        offset += run.length;
        emit bytesReceived(this, bytes);
        if (!self) {
            return;
        }
    }
    _deliveringParser = outer;
}
