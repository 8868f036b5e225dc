#pragma once

// A local NTRIP caster for the benchmarks: listens on loopback, answers a client's request for
// any mountpoint with "ICY 200 OK" (as an NTRIP 1 caster does) and, once told to, streams RTCM 3
// frames at a fixed byte rate, in the pieces a caster relaying a receiver writes (every 20 ms
// what has fallen due, whole frames). The frames are MSM7 observations of four constellations
// (1077, 1087, 1097, 1127) and a station position (1005) once a second; their payload is random
// with a valid CRC, which the station relays without looking inside.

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
    /// A client has asked for a mountpoint and was answered.
    bool clientServed() const { return _client && _answered; }
    qint64 bytesStreamed() const { return _streamed; }

    void startStreaming()
    {
        _clock.start();
        _streamed = 0;
        _positionsSent = 0;
        _timer.start();
    }
    void stopStreaming() { _timer.stop(); }

private:
    void _accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            if (_client) {
                _client->deleteLater();
            }
            _client = socket;
            _answered = false;
            _request.clear();
            (void) connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                const QByteArray bytes = socket->readAll();
                if ((socket != _client) || _answered) {
                    return;  // GGA reports once streaming: not looked at
                }
                _request += bytes;
                if (_request.contains("\r\n\r\n")) {
                    _answered = true;
                    (void) socket->write("ICY 200 OK\r\n\r\n");
                }
            });
        }
    }

    void _writeDue()
    {
        if (!_client || !_answered) {
            return;
        }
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
        if (!piece.isEmpty()) {
            _streamed += _client->write(piece);
        }
    }

    double _bytesPerSecond = 0;
    QTcpServer _server;
    QPointer<QTcpSocket> _client;
    QByteArray _request;
    bool _answered = false;
    QList<QByteArray> _observations;
    QByteArray _position;
    qsizetype _next = 0;
    qint64 _positionsSent = 0;
    qint64 _streamed = 0;
    QElapsedTimer _clock;
    QTimer _timer;
};
