/*
 * Supplies the socket with its connect, failure and abort rules; reading and writing come from the
 * base class.
 */
#pragma once

#include <memory>

#include "GPSDeviceTransport.h"

class QTcpSocket;

MOX_DECLARE_LOGGING_CATEGORY(TCPGPSTransportLog)

/// A receiver reached over a TCP connection; the link runs at a fixed 115200 baud.
class TCPGPSTransport : public GPSDeviceTransport
{
public:
    static constexpr qint64 kConnectTimeoutMs = 5000;

    TCPGPSTransport(const QString &host, quint16 port, GPSCancelToken token);
    ~TCPGPSTransport() override;

    GPSOpenResult open() override;
    bool hasFailed() const override;
    // Makes the inherited setBaudRate() accept 115200 and refuse other rates.
    quint32 fixedBaudRate() const override { return 115200; }
    qint64 writeTimeoutLimit() const override { return 5000; }

    QIODevice *device() const override;
    void abortWrite() override;

private:
    QString _host;
    quint16 _port = 0;
    // Null until open(), which hasFailed() reports as failed.
    std::unique_ptr<QTcpSocket> _socket;
};
