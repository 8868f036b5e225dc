#include "RTCMUdpInput.h"

#include "QtRuntimeScheduler.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <utility>

MOX_LOGGING_CATEGORY(RTCMUdpInputLog, "GPS.Corrections.RTCMUdpInput")

RTCMUdpInput::RTCMUdpInput(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _sendersExpiry(_scheduler, this)
{
    qCDebug(RTCMUdpInputLog) << this;
}

RTCMUdpInput::~RTCMUdpInput()
{
    qCDebug(RTCMUdpInputLog) << this;
    stop();
}

quint16 RTCMUdpInput::localPort() const
{
    return _socket ? _socket->localPort() : 0;
}

QString RTCMUdpInput::senderKey(const QHostAddress &address, quint16 port)
{
    bool isMapped = false;
    const quint32 ipv4 = address.toIPv4Address(&isMapped);
    const QString host = (isMapped && (address.protocol() == QAbstractSocket::IPv6Protocol)) ? QHostAddress(ipv4).toString() : address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}

void RTCMUdpInput::setExpectedSender(const QHostAddress &address, quint16 port)
{
    _expectedSender = address;
    _expectedSenderPort = address.isNull() ? 0 : port;
}

bool RTCMUdpInput::start(quint16 port, QString *errorString)
{
    stop();
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(_listenAddress, port)) {
        qCDebug(RTCMUdpInputLog) << "Failed to bind UDP socket on port" << port << ":" << socket->errorString();
        if (errorString) {
            *errorString = socket->errorString();
        }
        delete socket;
        return false;
    }
    // A caster's epoch (several MSM messages from each base) arrives as a burst of datagrams; a
    // roomier receive buffer than the system default keeps a busy event loop from losing them.
    // The system may grant less; that only narrows the margin.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    (void) connect(socket, &QUdpSocket::readyRead, this, &RTCMUdpInput::_readDatagrams);
    (void) connect(socket, &QUdpSocket::errorOccurred, this, [socket]() {
        qCWarning(RTCMUdpInputLog) << "UDP socket error on port" << socket->localPort() << ":" << socket->errorString();
    });
    _socket = socket;
    qCDebug(RTCMUdpInputLog) << "Listening for RTCM data on UDP port" << socket->localPort() << "of" << _listenAddress;
    return true;
}

void RTCMUdpInput::stop()
{
    _peers.clear();
    _sendersExpiry.cancel();
    _currentSenderMs = 0;
    _refusedSenderMs = 0;
    if (!_currentSender.isEmpty() || !_lastRefusedSender.isEmpty()) {
        _currentSender.clear();
        _lastRefusedSender.clear();
        emit sendersChanged();
    }
    if (!_socket) {
        return;
    }
    QUdpSocket *socket = std::exchange(_socket, nullptr);
    qCDebug(RTCMUdpInputLog) << "Stopped listening on UDP port" << socket->localPort();
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

std::shared_ptr<RTCMUdpInput::PeerParser> RTCMUdpInput::_peerFor(const QString &key, qint64 nowMs)
{
    for (auto it = _peers.begin(); it != _peers.end();) {
        const qint64 lastSeen = it.value()->lastSeenMs;
        if ((lastSeen > 0) && (lastSeen <= nowMs) && ((nowMs - lastSeen) >= kPeerTimeoutMs)) {
            it = _peers.erase(it);
        } else {
            ++it;
        }
    }

    std::shared_ptr<PeerParser> peer = _peers.value(key);
    if (!peer) {
        if (_peers.size() >= kMaxPeers) {
            auto oldest = _peers.begin();
            for (auto it = _peers.begin(); it != _peers.end(); ++it) {
                if (it.value()->lastSeenMs < oldest.value()->lastSeenMs) {
                    oldest = it;
                }
            }
            _peers.erase(oldest);
        }
        peer = std::make_shared<PeerParser>();
        _peers.insert(key, peer);
    }
    peer->lastSeenMs = nowMs;
    return peer;
}

bool RTCMUdpInput::_feed(PeerParser &peer, const QString &key, const QByteArray &bytes, qint64 nowMs, const QUdpSocket *socket,
                         int &found, int &dropped)
{
    bool stillListening = true;
    peer.decoder.parse(bytes, nowMs, [&](const RTCMDecodedFrame &frame) {
        if (frame.valid) {
            ++found;
            emit frameReceived(key, frame.data, frame.receivedAtMs);
        } else {
            ++dropped;
            ++_framesDropped;
        }
        stillListening = (_socket == socket);
        return stillListening;
    });
    return stillListening;
}

const QString &RTCMUdpInput::_keyOf(const QHostAddress &address, quint16 port)
{
    if (_key.isEmpty() || (port != _keyPort) || (address != _keyAddress)) {
        _keyAddress = address;
        _keyPort = port;
        _key = senderKey(address, port);
    }
    return _key;
}

bool RTCMUdpInput::_noteSender(QString &named, qint64 &lastMs, const QString &key, qint64 nowMs, const QUdpSocket *socket, bool refused)
{
    lastMs = nowMs;
    if (key == named) {
        return true;
    }
    if (refused) {
        qCWarning(RTCMUdpInputLog).noquote() << "Refused RTCM datagrams from" << key << "(not the expected sender)";
    }
    named = key;
    emit sendersChanged();
    return _socket == socket;
}

void RTCMUdpInput::_armSendersExpiry(qint64 nowMs)
{
    if (_sendersExpiry.isValid()) {
        return;
    }
    qint64 dueMs = -1;
    for (const auto &[named, lastMs] : {std::pair(&_currentSender, _currentSenderMs), std::pair(&_lastRefusedSender, _refusedSenderMs)}) {
        if (!named->isEmpty()) {
            const qint64 at = lastMs + kSenderShownMs;
            dueMs = (dueMs < 0) ? at : std::min(dueMs, at);
        }
    }
    if (dueMs >= 0) {
        (void) _sendersExpiry.schedule(std::chrono::milliseconds(std::max<qint64>(0, dueMs - nowMs)), [this]() { _expireSenders(); });
    }
}

void RTCMUdpInput::_expireSenders()
{
    const qint64 nowMs = _scheduler->nowUs() / 1000;
    bool changed = false;
    for (const auto &[named, lastMs] : {std::pair(&_currentSender, _currentSenderMs), std::pair(&_lastRefusedSender, _refusedSenderMs)}) {
        if (!named->isEmpty() && ((nowMs - lastMs) >= kSenderShownMs)) {
            named->clear();
            changed = true;
        }
    }
    _armSendersExpiry(nowMs);
    if (changed) {
        emit sendersChanged();
    }
}

void RTCMUdpInput::_readDatagrams()
{
    // Runs for the socket's readyRead only, and takes at least one datagram whenever one waits:
    // the socket stops announcing datagrams after a readyRead in which none was taken. A pass
    // that leaves datagrams behind is followed by the socket's next readyRead, on the next turn
    // of the event loop, so other events run between the passes of a flood.
    QUdpSocket *const socket = _socket;
    if (!socket) {
        return;
    }
    int datagrams = 0;
    qint64 bytes = 0;
    qint64 nowMs = 0;
    while ((datagrams < kMaxDatagramsPerPass) && (bytes < kMaxBytesPerPass) && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            // A receive error (the socket reports it); the socket announces what still waits.
            break;
        }
        ++datagrams;
        bytes += datagram.data().size();
        // One clock for every timestamp: the scheduler's, the one the correction manager ages
        // sources with, so a frame can never look as if it came from the future.
        nowMs = _scheduler->nowUs() / 1000;
        const auto senderPort = static_cast<quint16>(datagram.senderPort());
        const bool expected = _expectedSender.isNull()
                              || (datagram.senderAddress().isEqual(_expectedSender, QHostAddress::ConvertV4MappedToIPv4)
                                  && ((_expectedSenderPort == 0) || (senderPort == _expectedSenderPort)));
        if (!expected) {
            // Read and dropped like any other datagram, never framed.
            ++_datagramsRefused;
            if (!_noteSender(_lastRefusedSender, _refusedSenderMs, _keyOf(datagram.senderAddress(), senderPort), nowMs, socket, true)) {
                return;
            }
            continue;
        }
        if (datagram.data().isEmpty()) {
            continue;
        }
        const QString key = _keyOf(datagram.senderAddress(), senderPort);
        if (!_noteSender(_currentSender, _currentSenderMs, key, nowMs, socket, false)) {
            return;
        }
        const std::shared_ptr<PeerParser> peer = _peerFor(key, nowMs);
        int found = 0;
        int dropped = 0;
        // The parser is held by the shared pointer while a receiver may restart the input.
        if (!_feed(*peer, key, datagram.data(), nowMs, socket, found, dropped)) {
            return;
        }
        qCDebug(RTCMUdpInputLog) << "Datagram" << datagram.data().size() << "bytes -" << "framesFound:" << found << "framesDropped:" << dropped;
        if (_socket != socket) {
            return;
        }
    }
    if (datagrams > 0) {
        _armSendersExpiry(nowMs);
    }
}
