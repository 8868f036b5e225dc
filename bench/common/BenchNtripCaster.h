#pragma once

// A local NTRIP caster for the benchmarks: listens on loopback, answers every client's request
// for any mountpoint with "ICY 200 OK" (as an NTRIP 1 caster does) and, once told to, streams
// RTCM 3 frames at a fixed byte rate to the clients of one mountpoint (or of all), in the pieces a
// caster relaying a receiver writes (every 20 ms what has fallen due, whole frames). Clients of
// other mountpoints stay connected and get nothing meanwhile, so two relays can be measured in
// turn on one stream. The frames are MSM7 observations of four constellations (1077, 1087, 1097,
// 1127) and a station position (1005) once a second; their payload is random with a valid CRC,
// which the station relays without looking inside.

#include "BenchRtcmFrames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

class BenchNtripCaster : public QObject
{
public:
    explicit BenchNtripCaster(double bytesPerSecond, QObject *parent = nullptr)
        : QObject(parent)
        , _bytesPerSecond(bytesPerSecond)
    {
        QRandomGenerator random(104);
        constexpr int observationTypes[] = {1077, 1087, 1097, 1127};
        for (int i = 0; i < 40; ++i) {
            _observations.append(BenchRtcm::frame(634, random, observationTypes[i % 4]));
        }
        _position = BenchRtcm::frame(19, random, 1005);
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(20);
        (void) connect(&_timer, &QTimer::timeout, this, &BenchNtripCaster::_writeDue);
        (void) connect(&_server, &QTcpServer::newConnection, this, &BenchNtripCaster::_accept);
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }
    /// A client has asked for a mountpoint (any, when empty) and was answered.
    bool clientServed(const QByteArray &mountpoint = QByteArray()) const
    {
        for (const Client &client : _clients) {
            if (client.socket && client.answered && (mountpoint.isEmpty() || (client.mountpoint == mountpoint))) {
                return true;
            }
        }
        return false;
    }
    qint64 bytesStreamed() const { return _streamed; }

    /// Streams to the clients of that mountpoint from now on (to every client when empty).
    void startStreaming(const QByteArray &mountpoint = QByteArray())
    {
        _streamMountpoint = mountpoint;
        _clock.start();
        _streamed = 0;
        _positionsSent = 0;
        _timer.start();
    }
    void stopStreaming() { _timer.stop(); }

private:
    struct Client
    {
        QPointer<QTcpSocket> socket;
        QByteArray request;
        QByteArray mountpoint;
        bool answered = false;
    };

    void _accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            _clients.append(Client{socket, {}, {}, false});
            (void) connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                const QByteArray bytes = socket->readAll();
                for (Client &client : _clients) {
                    if ((client.socket != socket) || client.answered) {
                        continue;  // GGA reports once streaming: not looked at
                    }
                    client.request += bytes;
                    if (client.request.contains("\r\n\r\n")) {
                        // "GET /<mountpoint> HTTP/1.x"
                        client.mountpoint = client.request.split(' ').value(1).mid(1);
                        client.answered = true;
                        (void) socket->write("ICY 200 OK\r\n\r\n");
                    }
                }
            });
        }
    }

    void _writeDue()
    {
        const qint64 due = qint64(double(_clock.nsecsElapsed()) / 1e9 * _bytesPerSecond);
        QByteArray piece;
        while (_streamed + piece.size() < due) {
            const qint64 second = (_streamed + piece.size()) / qint64(_bytesPerSecond);
            if (second >= _positionsSent) {
                ++_positionsSent;
                piece += _position;
            } else {
                piece += _observations[_next];
                _next = (_next + 1) % _observations.size();
            }
        }
        if (piece.isEmpty()) {
            return;
        }
        _streamed += piece.size();
        for (const Client &client : _clients) {
            if (client.socket && client.answered && (_streamMountpoint.isEmpty() || (client.mountpoint == _streamMountpoint))) {
                (void) client.socket->write(piece);
            }
        }
    }

    double _bytesPerSecond = 0;
    QTcpServer _server;
    QList<Client> _clients;
    QByteArray _streamMountpoint;
    QList<QByteArray> _observations;
    QByteArray _position;
    qsizetype _next = 0;
    qint64 _positionsSent = 0;
    qint64 _streamed = 0;
    QElapsedTimer _clock;
    QTimer _timer;
};
