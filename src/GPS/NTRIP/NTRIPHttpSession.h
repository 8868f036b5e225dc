#pragma once

#include "NTRIPFailure.h"
#include "NTRIPWireExchange.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QSslError>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPHttpSessionLog)

struct NTRIPConnectionConfig;
class QSslCertificate;
class QSslSocket;
class QTcpSocket;
class RuntimeScheduler;
class ScheduledTask;

/// One request to an NTRIP caster over one socket, plain TCP or TLS. Self-signed caster
/// certificates are accepted only with the user's opt-in and are then pinned per host and port
/// (trust on first use); a pinned caster that presents another certificate is refused. Every
/// received byte goes through the response decoder, whose results come out as signals:
/// at most one responseStarted, any number of bodyReceived, then exactly one of failed or
/// finished (unless the owner closes the session first). A session serves one connection; once
/// closed it stays closed. Receivers may close or dispose of it from any of its signals.
class NTRIPHttpSession : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 readBufferBytes = 65536;
    static constexpr qint64 readPieceBytes = 16384;
    static constexpr qint64 errorPageWaitMs = 250;

    NTRIPHttpSession(QObject *parent, RuntimeScheduler *scheduler, int mode);
    ~NTRIPHttpSession() override;

    /// Connects and, once connected, sends the request. Empty on success, otherwise the reason
    /// the request cannot be built. A second call does nothing.
    QString start(const NTRIPConnectionConfig &connection);
    /// True when the socket took all the bytes for sending.
    bool write(const QByteArray &bytes);
    /// No signal follows.
    void close();
    /// Detaches from the owner, closes, aborts the socket and deletes the session later.
    void dispose();

    bool isClosed() const { return _closed; }
    bool isConnected() const;
    /// An error status was read and its page is still being collected.
    bool hasPendingFailure() const { return _decoder.hasPendingFailure(); }

    /// "host:port|<sha-256 of the DER certificate in lower-case hex>".
    static QString certificatePin(const QString &peer, const QSslCertificate &certificate);

signals:
    void certificatePinned(const QString &pin);
    void responseStarted();
    void bodyReceived(const QByteArray &body, qint64 receivedAtMs);
    void failed(const NTRIPFailure &failure);
    void finished();

private:
    void _attachSocket(QTcpSocket *socket, bool tls);
    void _onConnected();
    void _onReadyRead();
    void _onEndOfStream();
    void _onSocketError(QAbstractSocket::SocketError error);
    void _onSslErrors(QSslSocket *socket, const QList<QSslError> &errors);
    void _publish(const NTRIPHttpDecoder::Result &result, qint64 receivedAtMs);
    void _fail(NTRIPErrors::NTRIPError kind, const QString &text);
    qint64 _nowMs() const;

    RuntimeScheduler *_scheduler = nullptr;
    int _mode = 0;
    std::unique_ptr<ScheduledTask> _flushTask;
    NTRIPHttpDecoder _decoder;
    QByteArray _request;
    QPointer<QTcpSocket> _socket;
    QString _peer;
    QString _pinnedCertificate;
    QString _pendingPin;
    bool _allowSelfSigned = false;
    bool _reading = false;
    bool _closed = false;
};
