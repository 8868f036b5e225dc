/*
 * Receives datagrams from one UDP sender at a time and presents them as a byte stream.
 * waitReadable() calls _intake(), which filters senders and appends payloads to _input;
 * readAvailable() then serves reads from that buffer and not from the socket. The sender and
 * refusal handlers are called from within the intake, so they run on the reading thread and delay
 * it. Nothing can be sent.
 */
#include "UDPGPSTransport.h"

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <cstring>

MOX_LOGGING_CATEGORY(UDPGPSTransportLog, "GPS.Transport.UDPGPSTransport")

namespace {

bool sameUdpSenderAddress(const QHostAddress &a, const QHostAddress &b)
{
    // Treats an IPv4 address and its IPv4-mapped IPv6 form as the same sender.
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

UDPGPSTransport::UDPGPSTransport(quint16 localPort, qint64 senderHoldMs, GPSCancelToken token)
    : GPSDeviceTransport(std::move(token))
    , _localPort(localPort)
    , _senderHoldMs(senderHoldMs)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    _clock = [timer] { return timer->elapsed(); };
}

UDPGPSTransport::~UDPGPSTransport() = default;

QIODevice *UDPGPSTransport::device() const
{
    return _socket.get();
}

quint16 UDPGPSTransport::boundPort() const
{
    // Asks the socket and not _localPort, because binding to port 0 lets the system choose the
    // port.
    return _socket ? _socket->localPort() : 0;
}

GPSOpenResult UDPGPSTransport::open()
{
    if (isCancelled()) {
        return {GPSIOStatus::Cancelled, {}};
    }
    _socket = std::make_unique<QUdpSocket>();
    if (!_socket->bind(_listenAddress, _localPort)) {
        qCWarning(UDPGPSTransportLog) << "Cannot listen for receiver data on UDP port" << _localPort << _socket->errorString();
        return {GPSIOStatus::Failed, _socket->errorString()};
    }
    return {GPSIOStatus::Ok, {}};
}

bool UDPGPSTransport::hasFailed() const
{
    return !_socket || (_socket->state() != QAbstractSocket::BoundState);
}

GPSWriteResult UDPGPSTransport::write(std::span<const char> bytes, QDeadlineTimer deadline)
{
    Q_UNUSED(bytes)
    Q_UNUSED(deadline)
    return {GPSIOStatus::Closed, 0, 0, {}};
}

bool UDPGPSTransport::_isCurrentSender(const QHostAddress &address, quint16 port) const
{
    // Port 0 stands for "no sender yet", so nothing matches before the first datagram is accepted.
    return (_senderPort != 0) && (port == _senderPort) && sameUdpSenderAddress(address, _senderAddress);
}

void UDPGPSTransport::_refuse(const QHostAddress &address, quint16 port)
{
    qCDebug(UDPGPSTransportLog) << "Dropped a datagram from an unexpected sender" << address << port;
    if (!_senderRefused) {
        return;
    }
    const qint64 now = _clock();
    const bool sameSender = (_refusedPort == port) && sameUdpSenderAddress(address, _refusedAddress);
    // A sender that keeps transmitting is reported once per kSenderReportMs; a different one is
    // reported at once. Only the last refused sender is remembered.
    if (sameSender && ((now - _refusedReportedMs) < kSenderReportMs)) {
        return;
    }
    if (!sameSender) {
        qCWarning(UDPGPSTransportLog) << "Refusing receiver data from" << address << port << "(not the expected sender)";
    }
    _refusedAddress = address;
    _refusedPort = port;
    _refusedReportedMs = now;
    _senderRefused(address, port);
}

void UDPGPSTransport::_intake()
{
    if (!_socket) {
        return;
    }
    // Bounded, so that a flood still leaves the reader time to decode and to see a cancel; the
    // datagrams left behind are taken at the next intake.
    for (int taken = 0; (taken < kMaxDatagramsPerIntake) && _socket->hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        const QHostAddress address = datagram.senderAddress();
        const auto port = static_cast<quint16>(datagram.senderPort());
        // The configured filter comes before the hold logic, so a refused sender can neither take
        // over nor prolong the hold.
        if (!_expectedSender.isNull()
            && (!sameUdpSenderAddress(address, _expectedSender) || ((_expectedSenderPort != 0) && (port != _expectedSenderPort)))) {
            _refuse(address, port);
            continue;
        }
        const qint64 now = _clock();
        if (!_isCurrentSender(address, port)) {
            // Another sender is ignored until the current one has been silent for the hold time.
            // Example with a hold of 5000 ms and the last datagram at 10000: one from elsewhere at
            // 12000 is dropped, one at 15000 takes over.
            if ((_senderPort != 0) && ((now - _lastDatagramMs) < _senderHoldMs)) {
                continue;
            }
            if (_senderPort != 0) {
                qCWarning(UDPGPSTransportLog) << "Receiver data now comes from another UDP sender:" << address << port
                                              << "instead of" << _senderAddress << _senderPort;
                if (_senderChanged) {
                    _senderChanged(address, port);
                }
            } else {
                qCDebug(UDPGPSTransportLog) << "Receiving from UDP sender" << address << port;
            }
            _senderAddress = address;
            _senderPort = port;
            // Unread bytes of the previous sender would otherwise run into the new stream in the
            // middle of a message.
            _input.clear();
            // Backdated by a full interval, so that the check below reports the new sender right
            // away.
            _senderReportedMs = now - kSenderReportMs;
        }
        if (_senderTaken && ((now - _senderReportedMs) >= kSenderReportMs)) {
            _senderReportedMs = now;
            _senderTaken(address, port);
        }
        // Set for accepted datagrams only, which is what the hold time is measured from.
        _lastDatagramMs = now;
        _input.append(datagram.data());
        // The oldest bytes go first, so the reader gets the most recent data: at 300 bytes over
        // the limit the first 300 are removed.
        if (_input.size() > kInputLimit) {
            const qsizetype dropped = _input.size() - kInputLimit;
            _input.remove(0, dropped);
            qCWarning(UDPGPSTransportLog) << "Receiver input outran the decoder; dropped the oldest" << dropped << "bytes";
        }
    }
}

bool UDPGPSTransport::waitReadable(QDeadlineTimer deadline)
{
    // Taken before any wait: datagrams left over by the capped intake may bring no new
    // notification, and with an expired deadline this is the only poll.
    _intake();
    if (_input.isEmpty()) {
        waitForDevice(
            [this] {
                // The predicate does the intake itself, so a wake-up caused by refused datagrams
                // leaves the buffer empty and the wait goes on.
                _intake();
                return !_input.isEmpty();
            },
            deadline);
    }
    return !_input.isEmpty();
}

qint64 UDPGPSTransport::readAvailable(std::span<char> buffer)
{
    // Datagram borders are not kept: a long payload is spread over several reads, and short ones
    // can be joined in one.
    const qsizetype n = std::min<qsizetype>(_input.size(), static_cast<qsizetype>(buffer.size()));
    std::memcpy(buffer.data(), _input.constData(), static_cast<size_t>(n));
    _input.remove(0, n);
    return n;
}
