#include "NTRIPHttpSession.h"

#include "NTRIPConnectionConfig.h"
#include "QtRuntimeScheduler.h"
#include "ScheduledTask.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QMetaEnum>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

MOX_LOGGING_CATEGORY(NTRIPHttpSessionLog, "GPS.NTRIP.NTRIPHttpSession")

using Kind = NTRIPErrors::NTRIPError;

namespace NTRIPHttpSessionDetail {

bool isSelfSignedError(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return true;
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return !error.certificate().isNull() && error.certificate().isSelfSigned();
    default:
        return false;
    }
}

} // namespace NTRIPHttpSessionDetail

using namespace NTRIPHttpSessionDetail;

NTRIPHttpSession::NTRIPHttpSession(QObject *parent, RuntimeScheduler *scheduler, int mode)
    : QObject(parent), _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this)), _mode(mode), _decoder(mode)
{
    _flushTask = std::make_unique<ScheduledTask>(_scheduler, this);
}

NTRIPHttpSession::~NTRIPHttpSession()
{
    _closed = true;
    _flushTask.reset();
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

QString NTRIPHttpSession::start(const NTRIPConnectionConfig &connection)
{
    if (_socket || _closed) {
        return {};
    }
    const NTRIPRequest request = buildNtripRequest(connection, _mode);
    if (!request.error.isEmpty()) {
        return request.error;
    }
    _request = request.bytes;
    _peer = QStringLiteral("%1:%2").arg(connection.host).arg(connection.port);
    _pinnedCertificate = connection.pinnedCertificate;
    _allowSelfSigned = connection.allowSelfSignedCerts;
    // The request carries the credentials: it is never logged.
    qCDebug(NTRIPHttpSessionLog) << "connectToHost" << connection.host << connection.port << "TLS" << connection.useTls;

    const auto port = static_cast<quint16>(connection.port);
    if (connection.useTls) {
        auto *socket = new QSslSocket(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        socket->setSslConfiguration(tls);
        _attachSocket(socket, true);
        socket->connectToHostEncrypted(connection.host, port, connection.host, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    } else {
        auto *socket = new QTcpSocket(this);
        _attachSocket(socket, false);
        socket->connectToHost(connection.host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
    return {};
}

void NTRIPHttpSession::_attachSocket(QTcpSocket *socket, bool tls)
{
    _socket = socket;
    socket->setReadBufferSize(readBufferBytes);
    connect(socket, &QAbstractSocket::errorOccurred, this, &NTRIPHttpSession::_onSocketError);
    connect(socket, &QIODevice::readyRead, this, &NTRIPHttpSession::_onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &NTRIPHttpSession::_onReadyRead);
    if (tls) {
        auto *sslSocket = static_cast<QSslSocket *>(socket);
        connect(sslSocket, &QSslSocket::encrypted, this, &NTRIPHttpSession::_onConnected);
        connect(sslSocket, &QSslSocket::sslErrors, this,
                [this, sslSocket](const QList<QSslError> &errors) { _onSslErrors(sslSocket, errors); });
    } else {
        connect(socket, &QAbstractSocket::connected, this, &NTRIPHttpSession::_onConnected);
    }
}

bool NTRIPHttpSession::write(const QByteArray &bytes)
{
    if (_closed || !_socket) {
        return false;
    }
    return _socket->write(bytes) == bytes.size();
}

void NTRIPHttpSession::close()
{
    _closed = true;
    _flushTask->cancel();
}

void NTRIPHttpSession::dispose()
{
    if (parent()) {
        disconnect(this, nullptr, parent(), nullptr);
        setParent(nullptr);
    }
    deleteLater();
    close();
    if (_socket) {
        _socket->abort();
    }
}

bool NTRIPHttpSession::isConnected() const
{
    return _socket && (_socket->state() == QAbstractSocket::ConnectedState);
}

QString NTRIPHttpSession::certificatePin(const QString &peer, const QSslCertificate &certificate)
{
    const QByteArray digest = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex();
    return peer + QLatin1Char('|') + QString::fromLatin1(digest);
}

qint64 NTRIPHttpSession::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

void NTRIPHttpSession::_onConnected()
{
    if (_closed || !_socket) {
        return;
    }
    qCDebug(NTRIPHttpSessionLog) << "Socket connected"
                                 << "local" << _socket->localAddress().toString() << _socket->localPort()
                                 << "-> peer" << _socket->peerAddress().toString() << _socket->peerPort();
    _socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    const QString pin = std::exchange(_pendingPin, QString());
    if (!pin.isEmpty()) {
        QPointer<NTRIPHttpSession> guard(this);
        emit certificatePinned(pin);
        if (!guard || _closed || !_socket) {
            return;
        }
    }
    if (_socket->write(_request) == _request.size()) {
        qCDebug(NTRIPHttpSessionLog) << "HTTP request sent to" << _peer;
    } else {
        _fail(Kind::SocketError, tr("Socket did not accept the complete NTRIP write"));
    }
}

void NTRIPHttpSession::_onReadyRead()
{
    if (_closed || _reading || !_socket) {
        return;
    }
    _reading = true;
    QPointer<NTRIPHttpSession> guard(this);
    bool endedByClose = false;
    while (_socket->bytesAvailable() > 0) {
        const qint64 clockUs = _scheduler->nowUs();
        const QByteArray piece = _socket->read(readPieceBytes);
        if (piece.isEmpty()) {
            break;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!_closed) {
            _publish(_decoder.feed(piece, now), clockUs / 1000);
        }
        if (!guard || _closed || !_socket) {
            endedByClose = true;
            break;
        }
    }
    if (!guard) {
        return;
    }
    _reading = false;
    if (!endedByClose && _socket && _socket->state() == QAbstractSocket::UnconnectedState) {
        _onEndOfStream();
    }
}

void NTRIPHttpSession::_onEndOfStream()
{
    if (_closed || _reading) {
        return;
    }
    _publish(_decoder.finish(), _nowMs());
}

void NTRIPHttpSession::_publish(const NTRIPHttpDecoder::Result &result, qint64 receivedAtMs)
{
    QPointer<NTRIPHttpSession> guard(this);
    if (result.responseStarted) {
        emit responseStarted();
        if (!guard || _closed) {
            return;
        }
    }
    if (!result.body.isEmpty()) {
        emit bodyReceived(result.body, receivedAtMs);
        if (!guard || _closed) {
            return;
        }
    }
    if (result.failure) {
        close();
        emit failed(*result.failure);
    } else if (result.finished) {
        close();
        emit finished();
    } else if (_decoder.hasPendingFailure() && !_flushTask->isValid()) {
        // Report the caster's error soon, with whatever part of its page has arrived.
        _flushTask->schedule(std::chrono::milliseconds(errorPageWaitMs), [this] { _onEndOfStream(); });
    }
}

void NTRIPHttpSession::_fail(NTRIPErrors::NTRIPError kind, const QString &text)
{
    if (_closed) {
        return;
    }
    if (_decoder.hasPendingFailure()) {
        // The caster's error status says more than the socket problem that followed it.
        _publish(_decoder.finish(), _nowMs());
        return;
    }
    close();
    emit failed(NTRIPFailure{kind, text, 0});
}

void NTRIPHttpSession::_onSocketError(QAbstractSocket::SocketError error)
{
    if (_closed || !_socket) {
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return; // the disconnected signal ends the stream
    }
    const QString text = _socket->errorString();
    qCWarning(NTRIPHttpSessionLog) << "Socket error code:" << QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error)
                                   << "msg:" << text;
    const bool tlsFailure = (error == QAbstractSocket::SslHandshakeFailedError) || (error == QAbstractSocket::SslInternalError);
    _fail(tlsFailure ? Kind::SslError : Kind::SocketError, text);
}

void NTRIPHttpSession::_onSslErrors(QSslSocket *socket, const QList<QSslError> &errors)
{
    if (_closed) {
        return;
    }
    QStringList texts;
    bool acceptable = !errors.isEmpty() && !socket->peerCertificate().isNull();
    for (const QSslError &error : errors) {
        qCWarning(NTRIPHttpSessionLog) << "TLS error:" << error.errorString();
        texts.append(error.errorString());
        acceptable = acceptable && isSelfSignedError(error);
    }
    if (!acceptable) {
        _fail(Kind::SslError, texts.join(QStringLiteral("; ")));
        return;
    }
    if (!_allowSelfSigned) {
        qCWarning(NTRIPHttpSessionLog) << "Rejecting self-signed certificate (enable 'Accept self-signed certificates' to allow)";
        _fail(Kind::SslError, tr("Self-signed certificate rejected. Enable 'Accept self-signed certificates' in NTRIP settings to allow."));
        return;
    }
    const QString pin = certificatePin(_peer, socket->peerCertificate());
    if (pin == _pinnedCertificate) {
        qCDebug(NTRIPHttpSessionLog) << "Accepting the pinned self-signed certificate";
        socket->ignoreSslErrors(errors);
        return;
    }
    if (_pinnedCertificate.startsWith(_peer + QLatin1Char('|'))) {
        qCWarning(NTRIPHttpSessionLog) << "Rejecting self-signed certificate that differs from the pinned one";
        _fail(Kind::SslError, tr("The caster's certificate changed since it was first trusted. If the change is expected, turn "
                                 "'Accept self-signed certificates' off and on again to trust the new certificate."));
        return;
    }
    qCWarning(NTRIPHttpSessionLog) << "Accepting self-signed certificate (user opted in)";
    _pendingPin = pin;
    socket->ignoreSslErrors(errors);
}
