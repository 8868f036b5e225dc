/*
 * Runs the device transport over a QSerialPort. open() creates the port, retries while it is held
 * elsewhere, and starts it at 9600 baud, 8N1, without flow control. Two slots connected there keep
 * an overflow latch and a running total of written bytes; hasFailed() and lastError() consult the
 * latch, and confirmWritten() the total. The inherited read() and write() depend on these
 * overrides to notice a dead or overrun link.
 */
#include "SerialGPSTransport.h"

#include <QtCore/QCoreApplication>
#include <QtSerialPort/QSerialPort>

MOX_LOGGING_CATEGORY(SerialGPSTransportLog, "GPS.Transport.SerialGPSTransport")

SerialGPSTransport::SerialGPSTransport(const QString &portName, qint64 openTimeoutMs, GPSCancelToken token)
    : GPSDeviceTransport(std::move(token))
    , _portName(portName)
    , _openTimeoutMs(openTimeoutMs)
{
}

SerialGPSTransport::~SerialGPSTransport() = default;

QIODevice *SerialGPSTransport::device() const
{
    return _port.get();
}

GPSOpenResult SerialGPSTransport::open()
{
    if (isCancelled()) {
        return {GPSIOStatus::Cancelled, {}};
    }

    _port = std::make_unique<QSerialPort>(_portName);
    _port->setReadBufferSize(kReadBufferSize);
    // The flag latches: a buffer that once filled up may have lost bytes, and draining it later
    // does not bring them back. Only another open() resets it.
    QObject::connect(_port.get(), &QSerialPort::readyRead, _port.get(), [this] {
        _overflow = _overflow || (_port->bytesAvailable() > (kReadBufferSize - 1));
    });
    QObject::connect(_port.get(), &QSerialPort::bytesWritten, _port.get(), [this](qint64 n) { _writtenTotal += n; });
    _overflow = false;
    _queuedTotal = 0;
    _writtenTotal = 0;

    const QDeadlineTimer deadline = (_openTimeoutMs == kNoTimeout) ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                                   : QDeadlineTimer(_openTimeoutMs, Qt::CoarseTimer);
    // Only a permission error is retried. With a timeout of 1200 ms the attempts come at about 0,
    // 500, 1000 and 1200 ms, since the last wait is cut to the 200 ms that remain.
    while (!_port->open(QIODevice::ReadWrite)) {
        if (isCancelled()) {
            return {GPSIOStatus::Cancelled, {}};
        }
        const QSerialPort::SerialPortError error = _port->error();
        if ((error != QSerialPort::PermissionError) || deadline.hasExpired()) {
            qCWarning(SerialGPSTransportLog) << "GPS: Failed to open Serial Device" << _portName << _port->errorString();
            QString message;
            if (error == QSerialPort::DeviceNotFoundError) {
                message = QCoreApplication::translate("SerialGPSTransport", "%1 was not found").arg(_portName);
            } else if (error == QSerialPort::PermissionError) {
                message = QCoreApplication::translate("SerialGPSTransport", "%1 is in use by another program").arg(_portName);
            } else {
                message = _port->errorString();
            }
            return {deadline.hasExpired() ? GPSIOStatus::TimedOut : GPSIOStatus::Failed, message};
        }
        qCDebug(SerialGPSTransportLog) << "Cannot open device... retrying";
        const qint64 wait = deadline.isForever() ? kOpenRetryMs : std::min(deadline.remainingTime(), kOpenRetryMs);
        // The predicate never holds, so this is a plain pause that a cancel cuts short.
        waitUntil([] { return false; }, QDeadlineTimer(wait, Qt::PreciseTimer));
        // Drops the old error, so that the next attempt is judged by its own.
        _port->clearError();
    }

    _port->clearError();
    const bool configured = _port->setBaudRate(9600) && _port->setDataBits(QSerialPort::Data8)
                            && _port->setParity(QSerialPort::NoParity) && _port->setStopBits(QSerialPort::OneStop)
                            && _port->setFlowControl(QSerialPort::NoFlowControl);
    // A cancel during the last pause or attempt can still leave the port open; it is then closed
    // below and reported as cancelled.
    if (configured && !isCancelled()) {
        return {GPSIOStatus::Ok, {}};
    }
    // Built before close(), so that the error text is the one from the failed setup.
    const GPSOpenResult result{isCancelled() ? GPSIOStatus::Cancelled : GPSIOStatus::Failed,
                               isCancelled() ? QString() : _port->errorString()};
    _port->close();
    return result;
}

bool SerialGPSTransport::_inputOverflowed() const
{
    // The level is checked besides the latch, because the buffer can be full before the readyRead
    // slot has run.
    return _overflow || (_port && (_port->bytesAvailable() > (kReadBufferSize - 1)));
}

bool SerialGPSTransport::hasFailed() const
{
    if (_inputOverflowed() || !_port || !_port->isOpen()) {
        return true;
    }
    const QSerialPort::SerialPortError error = _port->error();
    // A timeout error is only the trace of a wait that ran out, such as the short ones in
    // waitWritten(), and says nothing against the link.
    return (error != QSerialPort::NoError) && (error != QSerialPort::TimeoutError);
}

GPSReadResult SerialGPSTransport::lastError() const
{
    // Overflow comes first, because the port itself may show no error in that case.
    if (_inputOverflowed()) {
        return {GPSIOStatus::Overflow, 0,
                QStringLiteral("Serial GPS input buffer exhausted; reconnect required to restore stream continuity")};
    }
    return {GPSIOStatus::Closed, 0, _port ? _port->errorString() : QStringLiteral("Serial GPS connection is closed")};
}

bool SerialGPSTransport::waitReadable(QDeadlineTimer deadline)
{
    // Stricter than the base: bytes still buffered on a failed link are withheld, so after an
    // overflow read() reports the failure instead of handing over a stream with a gap.
    return GPSDeviceTransport::waitReadable(deadline) && !isCancelled() && !hasFailed();
}

bool SerialGPSTransport::setBaudRate(quint32 rate)
{
    if (isCancelled() || hasFailed()) {
        return false;
    }
    if (_port->setBaudRate(static_cast<qint32>(rate), QSerialPort::AllDirections)) {
        return true;
    }
    // A refused rate leaves an error on the port that hasFailed() would take for a broken link. It
    // is cleared so that the caller can try another rate; a resource error stays, since it means
    // the device is gone.
    if (_port->isOpen() && (_port->error() != QSerialPort::ResourceError)) {
        qCDebug(SerialGPSTransportLog) << "Link refused" << rate << "baud:" << _port->errorString();
        _port->clearError();
    }
    return false;
}

void SerialGPSTransport::waitWritten(QDeadlineTimer deadline)
{
    if (!_port) {
        return;
    }
    // This call blocks without an event loop and cannot be woken by a cancel. Slices of at most 50
    // ms bring control back to the loop in write(), which checks the token and the deadline.
    const qint64 remaining = deadline.isForever() ? 50 : std::min<qint64>(deadline.remainingTime(), 50);
    _port->waitForBytesWritten(static_cast<int>(std::max<qint64>(remaining, 0)));
}

qint64 SerialGPSTransport::confirmWritten(qint64 accepted, qint64 counted)
{
    Q_UNUSED(counted)
    const qint64 previous = _queuedTotal;
    // The totals run across writes. Example: 100 bytes queued earlier and 50 accepted now make
    // 150; with 10 still held and 130 notified, max(130, 140) - 100 gives 40 written.
    _queuedTotal += accepted;
    // On a failed link the size of the queue proves nothing about what was sent, so only notified
    // bytes count.
    if (hasFailed() || !_port) {
        return _writtenTotal - previous;
    }
    return std::max(_writtenTotal, _queuedTotal - _port->bytesToWrite()) - previous;
}

void SerialGPSTransport::abortWrite()
{
    if (_port) {
        // Leftover output would make the next write() fail its empty-queue check. The port stays
        // open.
        _port->clear(QSerialPort::Output);
    }
}
