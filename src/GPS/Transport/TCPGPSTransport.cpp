/*
 * Runs the device transport over a QTcpSocket. open() starts an asynchronous connect and waits for
 * its outcome in the inherited waitUntil(); afterwards the socket's state alone decides whether
 * the link is alive.
 */
#include "TCPGPSTransport.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QTcpSocket>

MOX_LOGGING_CATEGORY(TCPGPSTransportLog, "GPS.Transport.TCPGPSTransport")

TCPGPSTransport::TCPGPSTransport(const QString &host, quint16 port, GPSCancelToken token)
    : GPSDeviceTransport(std::move(token))
    , _host(host)
    , _port(port)
{
}

TCPGPSTransport::~TCPGPSTransport() = default;

QIODevice *TCPGPSTransport::device() const
{
    return _socket.get();
}

GPSOpenResult TCPGPSTransport::open()
{
    if (isCancelled()) {
        return {GPSIOStatus::Cancelled, {}};
    }
    const QDeadlineTimer deadline(kConnectTimeoutMs, Qt::CoarseTimer);
    _socket = std::make_unique<QTcpSocket>();
    _socket->setReadBufferSize(65536);
    _socket->connectToHost(_host, _port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);

    // Unconnected ends the wait too, so a refused connection is reported at once and not after the
    // full 5 seconds. The state check behind it tells success from refusal.
    const bool connected = waitUntil(
        [this] {
            const auto state = _socket->state();
            return (state == QAbstractSocket::ConnectedState) || (state == QAbstractSocket::UnconnectedState);
        },
        deadline)
        && (_socket->state() == QAbstractSocket::ConnectedState);
    if (connected) {
        return {GPSIOStatus::Ok, {}};
    }

    GPSOpenResult result;
    if (isCancelled()) {
        result.status = GPSIOStatus::Cancelled;
    } else {
        qCWarning(TCPGPSTransportLog) << "Failed to connect to GPS receiver" << _host << _port << _socket->errorString();
        if (deadline.hasExpired()) {
            result = {GPSIOStatus::TimedOut, QCoreApplication::translate("GPSTransport", "Receiver connection timed out")};
        } else {
            result = {GPSIOStatus::Failed, _socket->errorString()};
        }
    }
    // Stops a connect still in progress; the error text was copied above, before the socket is
    // reset.
    _socket->abort();
    return result;
}

bool TCPGPSTransport::hasFailed() const
{
    return !_socket || (_socket->state() == QAbstractSocket::UnconnectedState);
}

void TCPGPSTransport::abortWrite()
{
    if (_socket) {
        // Part of a message may already be on its way and cannot be recalled from a stream, so the
        // whole connection is dropped. hasFailed() is true from then on.
        _socket->abort();
    }
}
