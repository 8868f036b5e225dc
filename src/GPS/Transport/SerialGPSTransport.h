#pragma once

#include <memory>

#include "GPSDeviceTransport.h"

class QSerialPort;

MOX_DECLARE_LOGGING_CATEGORY(SerialGPSTransportLog)

/// A receiver on a serial port. A port held by another program is retried every 500 ms until the
/// open timeout; more than 65535 waiting input bytes mark the link failed for good, so that a
/// stream with lost bytes is not decoded further.
class SerialGPSTransport : public GPSDeviceTransport
{
public:
    static constexpr qint64 kReadBufferSize = 65536;
    static constexpr qint64 kOpenRetryMs = 500;

    SerialGPSTransport(const QString &portName, qint64 openTimeoutMs, GPSCancelToken token);
    ~SerialGPSTransport() override;

    GPSOpenResult open() override;
    bool hasFailed() const override;
    bool setBaudRate(quint32 rate) override;

    QIODevice *device() const override;
    bool waitReadable(QDeadlineTimer deadline) override;
    GPSReadResult lastError() const override;
    void waitWritten(QDeadlineTimer deadline) override;
    qint64 confirmWritten(qint64 accepted, qint64 counted) override;
    void abortWrite() override;

private:
    bool _inputOverflowed() const;

    QString _portName;
    qint64 _openTimeoutMs = 0;
    std::unique_ptr<QSerialPort> _port;
    bool _overflow = false;
    qint64 _queuedTotal = 0;
    qint64 _writtenTotal = 0;
};
