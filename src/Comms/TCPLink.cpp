/*
 * Runs a TCP client connection on a thread of its own. TCPLink stays on its owner's side and posts
 * connect, write and disconnect requests to TCPWorker, whose event loop handles them in the order
 * posted; results come back as queued signals. Received bytes go through a shared queue instead,
 * with a signal only to announce them. The worker is idle, connecting or connected, and a failed
 * attempt ends in the same disconnected signal as a lost connection. TCPConfiguration is read from
 * both threads, hence its mutex.
 */
#include "TCPLink.h"
#include "MOXNetworkHelper.h"

#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QTcpSocket>

MOX_LOGGING_CATEGORY(TCPLinkLog, "Comms.TCPLink")

namespace TCPLinkDetail {
// Atomic because the worker's thread reads it when an attempt starts, while setConnectTimeoutMs
// may be called from another thread. A running attempt keeps its old limit.
std::atomic<int> connectTimeoutMs{3000};
constexpr int disconnectWaitMs = 1000;
constexpr int typeOfServiceLowDelay = 32;
} // namespace TCPLinkDetail

// ---------------------------------------------------------------------------------------------
// TCPConfiguration

TCPConfiguration::TCPConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
}

TCPConfiguration::TCPConfiguration(const TCPConfiguration *source, QObject *parent)
    : LinkConfiguration(source, parent)
{
    // Within a constructor this call binds to this class's copyFrom, which brings in the host and
    // port on top of what the base class took over.
    copyFrom(source);
}

TCPConfiguration::~TCPConfiguration() = default;

QString TCPConfiguration::host() const
{
    QMutexLocker locker(&_mutex);
    return _host;
}

// The lock ends before the signal is emitted, so a directly connected slot can call host() without
// meeting a held mutex. Setting an equal value emits nothing.
void TCPConfiguration::setHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    {
        QMutexLocker locker(&_mutex);
        if (trimmed == _host) {
            return;
        }
        _host = trimmed;
    }
    emit hostChanged();
}

quint16 TCPConfiguration::port() const
{
    QMutexLocker locker(&_mutex);
    return _port;
}

void TCPConfiguration::setPort(quint16 port)
{
    {
        QMutexLocker locker(&_mutex);
        if (port == _port) {
            return;
        }
        _port = port;
    }
    emit portChanged();
}

// A null source or one of another type fails the cast and leaves the configuration unchanged.
// Going through the setters means that only values that really differ are signalled.
void TCPConfiguration::copyFrom(const LinkConfiguration *source)
{
    const auto *tcpSource = qobject_cast<const TCPConfiguration *>(source);
    if (!tcpSource) {
        qCWarning(TCPLinkLog) << "Invalid source configuration type";
        return;
    }
    if (tcpSource == this) {
        return;
    }
    LinkConfiguration::copyFrom(source);
    setHost(tcpSource->host());
    setPort(tcpSource->port());
}

void TCPConfiguration::loadSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // The current values serve as defaults, so a missing key leaves its setting as it was.
    const QString host = settings.value(QStringLiteral("host"), this->host()).toString();
    const uint port = settings.value(QStringLiteral("port"), this->port()).toUInt();
    settings.endGroup();
    setHost(host);
    setPort(static_cast<quint16>(port));
}

void TCPConfiguration::saveSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("host"), host());
    settings.setValue(QStringLiteral("port"), port());
    settings.endGroup();
}

// ---------------------------------------------------------------------------------------------
// TCPWorker

TCPWorker::TCPWorker(const std::shared_ptr<TCPConfiguration> &config, const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent)
    : QObject(parent)
    , _config(config)
    , _received(received)
{
    qCDebug(TCPLinkLog) << this;
}

TCPWorker::~TCPWorker()
{
    // Does nothing if the socket was never set up; with an open connection it may hold the thread
    // for up to disconnectWaitMs.
    disconnectFromHost();
    qCDebug(TCPLinkLog) << this;
}

void TCPWorker::setConnectTimeoutMs(int milliseconds)
{
    TCPLinkDetail::connectTimeoutMs = qMax(1, milliseconds);
}

// Has to run on the worker's thread, since the socket and the timer belong to the thread that
// creates them. The thread's start calls it and connectToHost does so if needed; the early return
// makes a second call harmless.
void TCPWorker::setupSocket()
{
    if (_socket) {
        return;
    }
    _socket = new QTcpSocket(this);
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    _socket->setSocketOption(QAbstractSocket::TypeOfServiceOption, TCPLinkDetail::typeOfServiceLowDelay);

    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    (void) connect(_connectTimer, &QTimer::timeout, this, &TCPWorker::_onConnectTimeout);

    (void) connect(_socket, &QTcpSocket::connected, this, &TCPWorker::_onSocketConnected);
    (void) connect(_socket, &QTcpSocket::disconnected, this, &TCPWorker::_onSocketDisconnected);
    (void) connect(_socket, &QTcpSocket::readyRead, this, &TCPWorker::_onSocketReadyRead);
    (void) connect(_socket, &QTcpSocket::errorOccurred, this, &TCPWorker::_onSocketErrorOccurred);
    // Decided once, at setup: switching debug output on later does not add these traces.
    if (TCPLinkLog().isDebugEnabled()) {
        (void) connect(_socket, &QTcpSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
            qCDebug(TCPLinkLog) << "TCP State Changed:" << state;
        });
        (void) connect(_socket, &QTcpSocket::hostFound, this, [this]() {
            qCDebug(TCPLinkLog) << "TCP Host Found" << _socket->peerName() << _socket->peerAddress() << _socket->peerPort();
        });
    }
}

void TCPWorker::connectToHost()
{
    if (!_socket) {
        setupSocket();
    }
    // Read anew for every request, so an edited host or port takes effect with the next
    // connection.
    _host = _config->host();
    _port = _config->port();
    if (_connected || _connecting) {
        qCWarning(TCPLinkLog) << "Already connected to" << _host << ":" << _port;
        return;
    }
    if (_host.isEmpty()) {
        emit errorOccurred(tr("Connection Failed: Host address is empty"));
        // Reported as a disconnection so that the owner does not keep a link that never
        // connects.
        emit disconnected();
        return;
    }
    _errorReported = false;
    qCDebug(TCPLinkLog) << "Attempting to connect to host:" << _host << "port:" << _port;
    // The flag and the timer are set before the socket is asked, so a handler that runs from
    // within that call already finds an attempt in progress. The time limit covers the name lookup
    // as well.
    _connecting = true;
    _connectTimer->start(TCPLinkDetail::connectTimeoutMs.load());
    _socket->connectToHost(_host, _port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TCPWorker::_onConnectTimeout()
{
    // The attempt may have ended before this timeout was handled; then there is nothing to abort.
    if (!_connecting) {
        return;
    }
    qCWarning(TCPLinkLog) << "Connection to" << _host << ":" << _port << "failed:" << _socket->errorString();
    // Copied before the abort, while the text still describes the attempt. The exchange below lets
    // either the socket error or the timeout report, so one attempt gives one message.
    const QString socketError = _socket->errorString();
    if (!_errorReported.exchange(true)) {
        emit errorOccurred(tr("Connection Failed: %1").arg(socketError));
    }
    _socket->abort();
    _connectFailed();
}

// Shared end of every attempt that did not connect: timeout, socket error or a disconnect request.
// Blocks still waiting are dropped so that they cannot go out on a later connection. The socket
// signals disconnected only for a connection that was established, so the handler is called
// directly here.
void TCPWorker::_connectFailed()
{
    _connecting = false;
    _connectTimer->stop();
    if (!_pendingWrites.isEmpty()) {
        qCDebug(TCPLinkLog) << "Dropping" << _pendingWrites.count() << "blocks written before the connection failed";
        _pendingWrites.clear();
    }
    _onSocketDisconnected();
}

void TCPWorker::disconnectFromHost()
{
    if (!_socket) {
        return;
    }
    // An attempt has no data on its way, so it is aborted at once, without the wait used for an
    // open connection.
    if (_connecting) {
        _socket->abort();
        _connectFailed();
        return;
    }
    if (!_connected) {
        qCDebug(TCPLinkLog) << "Already disconnected from host:" << _host << "port:" << _port;
        return;
    }
    qCDebug(TCPLinkLog) << "Attempting to disconnect from host:" << _host << "port:" << _port;
    // The socket first tries to send what it has buffered. If it has not closed after
    // disconnectWaitMs, the abort discards the rest. The state is checked before waiting because
    // the close may already be complete. The disconnected signal comes from the socket's own
    // handler in either case.
    _socket->disconnectFromHost();
    if (_socket->state() != QAbstractSocket::UnconnectedState) {
        (void) _socket->waitForDisconnected(TCPLinkDetail::disconnectWaitMs);
    }
    if (_socket->state() != QAbstractSocket::UnconnectedState) {
        _socket->abort();
    }
}

void TCPWorker::writeData(const QByteArray &data)
{
    if (data.isEmpty()) {
        emit errorOccurred(tr("Data to Send is Empty"));
        return;
    }
    // Kept in order until _onSocketConnected sends them or _connectFailed drops them, so a write
    // posted right after the connect request is not refused.
    if (_connecting) {
        _pendingWrites.append(data);
        return;
    }
    if (!_connected) {
        emit errorOccurred(tr("Socket is not connected"));
        return;
    }
    _write(data);
}

// Repeats until the socket has taken the whole block: if it accepts 200 of 300 bytes, the next
// round offers the 100 from offset 200. dataSent means that the socket accepted everything, not
// that the peer received it; after an error part of the block may already be on its way.
void TCPWorker::_write(const QByteArray &data)
{
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 result = _socket->write(data.constData() + written, data.size() - written);
        if (result < 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Failed: %1").arg(_socket->errorString()));
            return;
        }
        // Counted as a failure, because a result of 0 would never advance the loop.
        if (result == 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Returned 0 Bytes"));
            return;
        }
        written += result;
    }
    emit dataSent(data);
}

void TCPWorker::_onSocketConnected()
{
    qCDebug(TCPLinkLog) << "Socket connected:" << _host << _port;
    qCDebug(TCPLinkLog) << "Successfully connected to host:" << _host << "port:" << _port;
    _connecting = false;
    _connectTimer->stop();
    // Stored before _connected is set, so that whoever finds the connection open also finds its
    // port.
    _localPort = _socket->localPort();
    _connected = true;
    _errorReported = false;
    // Emitted before the waiting blocks are written, so the link learns of the connection ahead of
    // their dataSent signals. The list is emptied first, then each block is sent from the local
    // copy.
    emit connected();
    const QList<QByteArray> pending = std::exchange(_pendingWrites, {});
    for (const QByteArray &block : pending) {
        _write(block);
    }
}

void TCPWorker::_onSocketDisconnected()
{
    qCDebug(TCPLinkLog) << "Socket disconnected:" << _host << _port;
    _connected = false;
    _errorReported = false;
    emit disconnected();
}

void TCPWorker::_onSocketReadyRead()
{
    // Bytes are handed over in the queue shared with the link; when appendAvailable returns false
    // no further signal is posted.
    if (_received->appendAvailable(_socket, _readBuffer)) {
        emit dataReady();
    }
}

void TCPWorker::_onSocketErrorOccurred(QAbstractSocket::SocketError socketError)
{
    const QString errorString = _socket->errorString();
    qCWarning(TCPLinkLog) << "Socket error:" << socketError << errorString;
    if (!_errorReported.exchange(true)) {
        emit errorOccurred(errorString);
    }
    // Only an attempt is ended here. An established connection that breaks, such as one closed by
    // the peer, gets its disconnected signal from the socket.
    if (_connecting) {
        // A refused or unreachable connection: its error was the one reported.
        _connectFailed();
    }
}

// ---------------------------------------------------------------------------------------------
// TCPLink

TCPLink::TCPLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent)
    , _tcpConfig(std::static_pointer_cast<TCPConfiguration>(config))
    , _worker(new TCPWorker(_tcpConfig, receiveQueue()))
    , _workerThread(new QThread(this))
{
    qCDebug(TCPLinkLog) << this;
    // The worker was created without a parent because moveToThread refuses an object that has one;
    // the finished connection below deletes it instead. It is moved before the thread starts so
    // that setupSocket runs over there. The configuration must really be a TCPConfiguration, as
    // the static cast does not check.
    _workerThread->setObjectName(QStringLiteral("TCP_%1").arg(_tcpConfig->name()));
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &TCPWorker::setupSocket);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void) connect(_worker, &TCPWorker::connected, this, &TCPLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &TCPWorker::disconnected, this, &TCPLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &TCPWorker::errorOccurred, this, &TCPLink::_onErrorOccurred, Qt::QueuedConnection);
    (void) connect(_worker, &TCPWorker::dataReady, this, &TCPLink::_takeReceivedTurn, Qt::QueuedConnection);
    (void) connect(_worker, &TCPWorker::dataSent, this, &TCPLink::_onDataSent, Qt::QueuedConnection);

    _workerThread->start(QThread::InheritPriority);
}

TCPLink::~TCPLink()
{
    if (_worker && _worker->isConnected()) {
        QMetaObject::invokeMethod(_worker, "disconnectFromHost", Qt::QueuedConnection);
        // Called directly, because the worker's queued disconnected signal can no longer reach a
        // link that is being destroyed.
        _transportDisconnected();
    }
    // The worker never blocks its thread for long, so it stops on request; it is not
    // terminated.
    _shutdownWorkerThread(_workerThread, TCPLinkLog(), false);
    qCDebug(TCPLinkLog) << this;
}

// The result says only that the request was posted. Whether the connection succeeds is learned
// later, through _onConnected, or _onErrorOccurred and _onDisconnected.
bool TCPLink::_connect()
{
    _noteConnectRequested();
    return QMetaObject::invokeMethod(_worker, "connectToHost", Qt::QueuedConnection);
}

void TCPLink::disconnect()
{
    // Always handed to the worker, even while it is still connecting: the request is queued
    // behind the connect, so the worker closes whatever the connect opened. A connection
    // that completes meanwhile is not announced.
    _noteDisconnectRequested();
    (void) QMetaObject::invokeMethod(_worker, "disconnectFromHost", Qt::QueuedConnection);
}

// Asks the worker directly, so it can change shortly before the queued _onConnected or
// _onDisconnected runs here.
bool TCPLink::isConnected() const
{
    return _worker && _worker->isConnected();
}

quint16 TCPLink::localPort() const
{
    return (_worker && _worker->isConnected()) ? _worker->localPort() : quint16(0);
}

// Judged by the network medium of the machine, with Ethernet counting as secure; the host and the
// socket play no part. Without network information the answer is false.
bool TCPLink::isSecureConnection() const
{
    QNetworkInformation *information = MOXNetworkHelper::initializeNetworkInformation();
    return information && information->transportMedium() == QNetworkInformation::TransportMedium::Ethernet;
}

void TCPLink::_writeBytes(const QByteArray &bytes)
{
    (void) QMetaObject::invokeMethod(_worker, "writeData", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
}

void TCPLink::_onConnected()
{
    _transportConnected(TCPLinkLog());
}

void TCPLink::_onDisconnected()
{
    _transportDisconnected();
}

void TCPLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(TCPLinkLog) << "Communication error:" << errorString;
    // Host and port come from the configuration as it is now, which may differ from the ones the
    // worker used if they were edited since. The error text is inserted last, so percent signs in
    // it stay as they are.
    emit communicationError(tr("TCP Link Error"), tr("Link %1: (Host: %2 Port: %3) %4")
                                                      .arg(_tcpConfig->name(), _tcpConfig->host())
                                                      .arg(_tcpConfig->port())
                                                      .arg(errorString));
}

// Runs through the queued connection, so bytesSent is emitted on the link's side, once per block
// that the socket accepted in full.
void TCPLink::_onDataSent(const QByteArray &data)
{
    emit bytesSent(this, data);
}
