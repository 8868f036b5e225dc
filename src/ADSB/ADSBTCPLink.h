#pragma once

// TCP client of an SBS-1 feed. Lives on its own thread: it connects when the thread starts, reads
// whole lines, decodes them and hands each record to the manager through a queued signal. Nothing
// is ever written to the server.

#include "ADSB.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtNetwork/QAbstractSocket>

class QTcpSocket;

MOX_DECLARE_LOGGING_CATEGORY(ADSBTCPLinkLog)

class ADSBTCPLink : public QObject
{
    Q_OBJECT

public:
    ADSBTCPLink(const QString &hostAddress, quint16 port, QObject *parent = nullptr);
    ~ADSBTCPLink() override;

public slots:
    /// Asks the socket to connect; run when the link's thread starts. No-op without a host.
    void start();

signals:
    void adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo);
    void errorOccurred(const QString &errorMsg, bool stopped = false);

private slots:
    void _readBytes();
    void _socketError(QAbstractSocket::SocketError error);

private:
    void _parseLine(QByteArrayView line);

    QString _hostAddress;
    quint16 _port = 0;
    QTcpSocket *_socket = nullptr;
};
