/*
 * Moves MQTT packets between one socket and the client. Incoming bytes gather in _receiveBuffer,
 * where _receive() cuts them into packets, has _reader accept them and emits received(); outgoing
 * frames pass sendFrame(), which checks state and size before writing. _stopped gates both
 * directions: it starts true, connectToHost() clears it, and a failure, a stop or the socket's
 * disconnect sets it again. Errors found here go through _fail(), which reports once and then
 * aborts the socket.
 */
#include "DroviMqttTransport.h"

#include "DroviMqttSecret.h"

#include <QtNetwork/QNetworkProxy>

#include <cerrno>
#include <sys/socket.h>

MOX_LOGGING_CATEGORY(DroviMqttTransportLog, "Drovi.Mqtt.Transport")

DroviMqttTransport::DroviMqttTransport(bool tls, const QSslConfiguration &configuration)
    : _tls(tls)
{
    _socket.setProxy(QNetworkProxy::NoProxy);
    // Bytes beyond this bound stay in the kernel, so TCP flow control slows a server that sends
    // faster than packets are handled.
    _socket.setReadBufferSize(DroviMqttPacketReader::maximumPacketSize);
    setSslConfiguration(configuration);
    _packetTimer.setSingleShot(true);
    _packetTimer.setInterval(packetTimeoutMs);

    connect(&_socket, &QIODevice::readyRead, this, &DroviMqttTransport::_receive);
    connect(&_socket, &QAbstractSocket::connected, this, &DroviMqttTransport::_onSocketConnected);
    connect(&_socket, &QSslSocket::encrypted, this, &DroviMqttTransport::_onSocketEncrypted);
    connect(&_socket, &QAbstractSocket::disconnected, this, &DroviMqttTransport::_onSocketDisconnected);
    connect(&_socket, &QAbstractSocket::errorOccurred, this, &DroviMqttTransport::_onSocketError);
    // The errors are not ignored, so the handshake cannot complete; failing here gives the user
    // the certificate message, and _stopped then keeps the socket's own error quiet.
    connect(&_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        qCWarning(DroviMqttTransportLog) << "TLS errors" << errors;
        _fail(tr("MQTT TLS certificate verification failed."));
    });
    connect(&_packetTimer, &QTimer::timeout, this, [this]() { _fail(tr("MQTT packet timed out.")); });
    _closeTimer.setSingleShot(true);
    _closeTimer.setInterval(closeTimeoutMs);
    connect(&_closeTimer, &QTimer::timeout, this, [this]() { _socket.abort(); });
}

DroviMqttTransport::~DroviMqttTransport()
{
    // Aborting can emit signals, which must not reach the slots of an object that is being
    // destroyed.
    _socket.disconnect(this);
    _socket.abort();
}

void DroviMqttTransport::setSslConfiguration(const QSslConfiguration &configuration)
{
    // Whatever the caller's configuration says about verification and protocol is replaced; the
    // rest, such as its certificates, is kept.
    QSslConfiguration copy = configuration;
    copy.setPeerVerifyMode(QSslSocket::VerifyPeer);
    copy.setProtocol(QSsl::TlsV1_2OrLater);
    _socket.setSslConfiguration(copy);
}

bool DroviMqttTransport::isConnectedToHost() const
{
    // A TLS socket is in ConnectedState before its handshake ends, so the state alone would let a
    // packet through too early.
    return !_stopped && (_socket.state() == QAbstractSocket::ConnectedState) && (!_tls || _socket.isEncrypted());
}

void DroviMqttTransport::connectToHost(const QString &hostName, quint16 port)
{
    // A call during a running attempt is ignored; only a stopped transport starts.
    if (!_stopped) {
        return;
    }
    _stopped = false;
    _reader.reset();
    if (_tls) {
        _socket.connectToHostEncrypted(hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    } else {
        _socket.connectToHost(hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
}

void DroviMqttTransport::connectToHost(const QHostAddress &host, quint16 port)
{
    connectToHost(host.toString(), port);
}

void DroviMqttTransport::disconnectFromHost()
{
    _stop();
}

void DroviMqttTransport::disconnectAfterSending()
{
    if (_stopped || (_socket.state() != QAbstractSocket::ConnectedState)) {
        _stop();
        return;
    }
    // Set before closing, so _receive() takes no more packets and late socket errors are not
    // passed on. disconnected() is still emitted when the close completes.
    _stopped = true;
    _receiveBuffer.clear();
    _packetTimer.stop();
    _closeTimer.start();
    _socket.disconnectFromHost();
}

void DroviMqttTransport::sendFrame(const QMQTT::Frame &frame)
{
    if (!isConnectedToHost()) {
        _fail(tr("MQTT socket is not connected."));
        return;
    }
    const QByteArray &payload = frame.data();
    // The 5 is the largest MQTT fixed header: one type byte and up to four length bytes. Bytes
    // still waiting in the socket count too, so a server that stops reading ends the connection
    // instead of growing the buffer.
    if ((payload.size() > qsizetype(DroviMqttPacketReader::maximumRemainingLength))
        || (_socket.bytesToWrite() + payload.size() + 5 > maximumUnsentBytes)) {
        _fail(tr("MQTT transmit buffer is full. Connection stopped."));
        return;
    }
    // 0x82 is SUBSCRIBE with its required flag bits, and its payload starts with the packet id.
    // The reader learns the id before the packet leaves, so the answer cannot come first.
    if ((frame.header() == 0x82) && (payload.size() >= 2)) {
        _reader.noteSubscribe(QMQTT::readUint16(payload, 0));
    }
    QByteArray wire = frame.toByteArray();
    bool written = false;
    if (frame.type() == QMQTT::Connect) {
        // The connect packet carries the password.
        written = _writeSecret(wire);
        (void) DroviMqttSecret::wipe(wire);
    } else {
        written = _socket.write(wire) == wire.size();
    }
    if (!written) {
        _fail(tr("MQTT socket write failed."));
    }
}

bool DroviMqttTransport::_writeSecret(const QByteArray &wire)
{
    // A socket copies a packet this small into its write buffer and keeps the buffer's chunk for
    // reuse once it is sent, without clearing it: the password would stay on the heap until later
    // packets happen to cover it. Without TLS nothing is queued before the connect packet, so it
    // goes to the kernel straight from this buffer, which the caller overwrites. With TLS the
    // socket encrypts from its own write buffer, which cannot be cleared from outside.
    const qintptr descriptor = _socket.socketDescriptor();
    // Bytes already queued in the socket must leave first; a direct send would overtake them and
    // break the packet order.
    if (_tls || (descriptor < 0) || (_socket.bytesToWrite() > 0)) {
        return _socket.write(wire) == wire.size();
    }
    qsizetype sent = 0;
    while (sent < wire.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE could
        // end the process.
        const ssize_t count = ::send(int(descriptor), wire.constData() + sent, size_t(wire.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
            continue;
        }
        if ((count < 0) && (errno == EINTR)) {
            continue;
        }
        break;
    }
    if (sent == wire.size()) {
        return true;
    }
    // Read before other calls can change errno.
    const int sendError = errno;
    if ((sendError == EAGAIN) || (sendError == EWOULDBLOCK)) {
        // The kernel's buffer is full (not on a fresh connection): the socket takes the rest.
        const qsizetype rest = wire.size() - sent;
        // Only the unsent tail is queued: if the kernel took 40 of 60 bytes, the socket gets the
        // last 20 and the stream stays in order.
        return _socket.write(wire.constData() + sent, rest) == rest;
    }
    if ((sendError == EPIPE) || (sendError == ECONNRESET)) {
        // The server closed the connection: the socket reports it as the disconnect once it
        // reads the close, as for a packet it had queued.
        qCDebug(DroviMqttTransportLog) << "connect packet not sent: the server closed the connection";
        return true;
    }
    qCWarning(DroviMqttTransportLog) << "connect packet not sent:" << qt_error_string(sendError);
    return false;
}

void DroviMqttTransport::_receive()
{
    _receiveQueued = false;
    int accepted = 0;
    while (!_stopped) {
        if (_socket.bytesAvailable() > 0) {
            // The timer starts with a packet's first bytes and is not restarted by later ones, so
            // a server sending byte by byte cannot stretch the limit.
            if (_receiveBuffer.isEmpty()) {
                _packetTimer.start();
            }
            // The buffer never grows past one largest packet; what does not fit waits in the
            // socket for the next round.
            const qint64 room = DroviMqttPacketReader::maximumPacketSize - _receiveBuffer.size();
            if (room > 0) {
                _receiveBuffer.append(_socket.read(room));
            }
        }
        const DroviMqttPacketReader::Frame header = DroviMqttPacketReader::frame(_receiveBuffer);
        if (header.framing == DroviMqttPacketReader::Framing::Oversized) {
            _fail(tr("Invalid or oversized MQTT packet."));
            return;
        }
        if (header.framing == DroviMqttPacketReader::Framing::Incomplete) {
            return;
        }
        const quint8 headerByte = quint8(_receiveBuffer.at(0));
        const QByteArray payload = _receiveBuffer.mid(header.headerSize, header.remainingLength);
        // Removed before received() is emitted, because a slot may stop the transport, which
        // clears this buffer.
        _receiveBuffer.remove(0, header.headerSize + qsizetype(header.remainingLength));
        if (!_reader.accept(headerByte, payload)) {
            qCWarning(DroviMqttTransportLog) << "refused packet" << Qt::hex << headerByte << "of" << Qt::dec << payload.size() << "bytes";
            _fail(tr("Invalid MQTT response for this connection."));
            return;
        }
        _packetTimer.stop();
        // Leftover bytes belong to the next packet, which gets the full time of its own.
        if (!_receiveBuffer.isEmpty()) {
            _packetTimer.start();
        }
        emit received(QMQTT::Frame(headerByte, payload));
        ++accepted;
        if (_stopped || (_receiveBuffer.isEmpty() && (_socket.bytesAvailable() == 0))) {
            return;
        }
        // After 64 packets the event loop gets a turn, so a flood cannot starve timers and other
        // sockets. The rest is fetched by a queued call, since readyRead need not fire again for
        // bytes that have already arrived.
        if (accepted >= packetsPerTurn) {
            if (!_receiveQueued) {
                _receiveQueued = true;
                QTimer::singleShot(0, this, [this]() {
                    if (!_stopped) {
                        _receive();
                    } else {
                        _receiveQueued = false;
                    }
                });
            }
            return;
        }
    }
}

void DroviMqttTransport::_fail(const QString &message)
{
    if (_stopped) {
        return;
    }
    qCWarning(DroviMqttTransportLog) << message;
    // Set before the signal, so a slot that calls back into the transport cannot raise a second
    // failure.
    _stopped = true;
    emit failed(message);
    _stop();
}

void DroviMqttTransport::_stop()
{
    _stopped = true;
    _receiveBuffer.clear();
    _packetTimer.stop();
    _closeTimer.stop();
    // Aborting a connected socket makes it emit disconnected, so _onSocketDisconnected() may run
    // inside this call; the state above is already settled by then.
    _socket.abort();
}

void DroviMqttTransport::_onSocketConnected()
{
    // With TLS this comes before the handshake, so connected() is left to _onSocketEncrypted();
    // the client sends its password on that signal.
    if (!_stopped && !_tls) {
        emit connected();
    }
}

void DroviMqttTransport::_onSocketEncrypted()
{
    if (!_stopped) {
        emit connected();
    }
}

void DroviMqttTransport::_onSocketDisconnected()
{
    _stopped = true;
    _receiveBuffer.clear();
    _packetTimer.stop();
    _closeTimer.stop();
    emit disconnected();
}

void DroviMqttTransport::_onSocketError(QAbstractSocket::SocketError socketError)
{
    if (!_stopped) {
        emit error(socketError);
    }
}
