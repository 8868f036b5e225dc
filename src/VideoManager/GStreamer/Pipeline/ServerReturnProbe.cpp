/*
 * Polls one host and port through a single reused socket: each timer tick starts an attempt after
 * giving up a pending one, and a success counts only once a failure came before it.
 */
#include "ServerReturnProbe.h"

#include <QtNetwork/QTcpSocket>

ServerReturnProbe::ServerReturnProbe(QObject *parent, int intervalMs)
    : QObject(parent)
    , _timer(new QTimer(this))
    , _socket(new QTcpSocket(this))
{
    _timer->setInterval(intervalMs);
    (void) connect(_timer, &QTimer::timeout, this, &ServerReturnProbe::_probe);
    (void) connect(_socket, &QTcpSocket::connected, this, &ServerReturnProbe::_onConnected);
    (void) connect(_socket, &QTcpSocket::errorOccurred, this, &ServerReturnProbe::_onFailed);
}

void ServerReturnProbe::watch(const QString &host, quint16 port)
{
    stop();
    if (host.isEmpty() || (port == 0)) {
        return;
    }
    _host = host;
    _port = port;
    _timer->start();
    _probe();
}

void ServerReturnProbe::stop()
{
    _timer->stop();
    // The timer is already stopped, so an error raised from here on fails the isActive() test in
    // _onFailed.
    _socket->abort();
    _sawUnreachable = false;
}

void ServerReturnProbe::_probe()
{
    if (_socket->state() != QAbstractSocket::UnconnectedState) {
        // No answer within an interval counts as not there.
        _socket->abort();
        _sawUnreachable = true;
    }
    _socket->connectToHost(_host, _port);
}

void ServerReturnProbe::_onConnected()
{
    _socket->abort();
    if (_sawUnreachable) {
        // Stopping before the signal lets a slot call watch() again without that new watch being
        // cancelled here.
        stop();
        emit serverReturned();
    }
}

void ServerReturnProbe::_onFailed()
{
    if (_timer->isActive()) {
        _sawUnreachable = true;
    }
}
