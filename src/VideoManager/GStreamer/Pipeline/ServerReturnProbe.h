#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QTcpSocket;

/// Watches a stream server that went away while its receiver waits to reconnect: it tries a TCP
/// connection to the server every interval and reports `serverReturned` the first time the server
/// accepts one after it had refused (or not answered) one. A server that accepts from the start
/// is not reported: its stream failed for another reason, and the reconnect keeps its backoff.
/// The probe connection is closed at once, without a byte sent. Lives on one thread.
class ServerReturnProbe : public QObject
{
    Q_OBJECT

public:
    explicit ServerReturnProbe(QObject *parent = nullptr, int intervalMs = 500);

    /// Starts watching host:port (anew, forgetting what an earlier watch saw).
    void watch(const QString &host, quint16 port);
    void stop();
    bool watching() const { return _timer->isActive(); }

signals:
    void serverReturned();

private:
    void _probe();
    void _onConnected();
    void _onFailed();

    QTimer *_timer = nullptr;
    QTcpSocket *_socket = nullptr;
    QString _host;
    quint16 _port = 0;
    bool _sawUnreachable = false;
};
