/*
 * Turns a QIODevice's notifications into blocking reads and writes that honour a deadline and the
 * cancel token. read() goes through waitReadable() and readAvailable(); write() feeds the device
 * in chunks, drains it with waitWritten() and settles the count with confirmWritten(). The default
 * waits run through waitForDevice() to waitUntil(), which spins a local event loop on the calling
 * thread. Subclasses replace single steps, so the order of checks here applies to them too.
 */
#include "GPSDeviceTransport.h"

#include <QtCore/QEventLoop>
#include <QtCore/QIODevice>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtNetwork/QAbstractSocket>
#include <QtSerialPort/QSerialPort>

#include <algorithm>

namespace {

QDeadlineTimer gpsReadDeadline(qint64 timeoutMs)
{
    // kNoTimeout is the largest qint64, so it is mapped to Forever explicitly instead of being
    // used as a number of milliseconds. A negative timeout becomes 0, a single poll.
    if (timeoutMs == GPSTransport::kNoTimeout) {
        return QDeadlineTimer(QDeadlineTimer::Forever);
    }
    return QDeadlineTimer(std::max<qint64>(timeoutMs, 0), Qt::PreciseTimer);
}

} // namespace

GPSReadResult GPSDeviceTransport::read(std::span<char> buffer, qint64 timeoutMs)
{
    if (isCancelled()) {
        return {GPSIOStatus::Cancelled, 0, {}};
    }
    if (deviceMissing()) {
        return lastError();
    }
    // An empty buffer never waits; the call then only tells whether the link is still usable.
    if (buffer.empty()) {
        return hasFailed() ? lastError() : GPSReadResult{GPSIOStatus::Ok, 0, {}};
    }
    if (waitReadable(gpsReadDeadline(timeoutMs))) {
        const qint64 n = readAvailable(buffer);
        if (n < 0) {
            return {GPSIOStatus::Closed, 0, lastError().message};
        }
        return {GPSIOStatus::Ok, static_cast<qint32>(n), {}};
    }
    // Nothing became readable, so the cause is sorted out in order of weight: a cancel hides a
    // failure, and a failure hides a timeout.
    if (isCancelled()) {
        return {GPSIOStatus::Cancelled, 0, {}};
    }
    if (hasFailed()) {
        return lastError();
    }
    return {GPSIOStatus::TimedOut, 0, {}};
}

bool GPSDeviceTransport::waitReadable(QDeadlineTimer deadline)
{
    QIODevice *io = device();
    if (!io) {
        return false;
    }
    // With an expired deadline no event loop will run, so bytes already at the port or socket
    // would go unnoticed. This zero-length wait gives the device one chance to fetch them.
    if (deadline.hasExpired() && (io->bytesAvailable() == 0) && !hasFailed()) {
        io->waitForReadyRead(0);
    }
    if (io->bytesAvailable() == 0) {
        waitForDevice([io] { return io->bytesAvailable() > 0; }, deadline);
    }
    // Judged by the bytes alone, so data that arrived before the link broke can still be read.
    return io->bytesAvailable() > 0;
}

qint64 GPSDeviceTransport::readAvailable(std::span<char> buffer)
{
    QIODevice *io = device();
    if (!io) {
        return -1;
    }
    return io->read(buffer.data(), static_cast<qint64>(buffer.size()));
}

GPSReadResult GPSDeviceTransport::lastError() const
{
    const QIODevice *io = device();
    return {GPSIOStatus::Failed, 0, io ? io->errorString() : QString()};
}

void GPSDeviceTransport::waitWritten(QDeadlineTimer deadline)
{
    QIODevice *io = device();
    if (!io) {
        return;
    }
    waitForDevice([io] { return io->bytesToWrite() == 0; }, deadline);
}

qint64 GPSDeviceTransport::confirmWritten(qint64 accepted, qint64 counted)
{
    Q_UNUSED(counted)
    const QIODevice *io = device();
    if (!io) {
        return 0;
    }
    return accepted - io->bytesToWrite();
}

GPSWriteResult GPSDeviceTransport::write(std::span<const char> bytes, QDeadlineTimer deadline)
{
    QIODevice *io = device();
    // Bytes left from an earlier write would be counted as part of this one, so the queue has to
    // be empty at the start.
    if (hasFailed() || !io || (io->bytesToWrite() > 0)) {
        return {GPSIOStatus::Failed, 0, 0, lastError().message};
    }

    qint64 counted = 0;
    const QMetaObject::Connection counter =
        QObject::connect(io, &QIODevice::bytesWritten, io, [&counted](qint64 n) { counted += n; });

    const auto total = static_cast<qint64>(bytes.size());
    qint64 accepted = 0;
    GPSIOStatus status = GPSIOStatus::Ok;
    // Runs until all bytes are accepted and the device queue is empty. Example with 10000 bytes
    // and a full drain each round: chunks of 4096, 4096 and 1808. If 1000 bytes were still held
    // after the first, the next chunk would be 4096 - 1000 = 3096.
    while (((accepted < total) || (io->bytesToWrite() > 0)) && !isCancelled() && !hasFailed()
           && !deadline.hasExpired()) {
        const qint64 held = io->bytesToWrite();
        if ((accepted < total) && (held < kWriteChunk)) {
            const qint64 chunk = std::min(kWriteChunk - held, total - accepted);
            const qint64 n = io->write(bytes.data() + accepted, chunk);
            if (n < 0) {
                status = GPSIOStatus::Failed;
                break;
            }
            accepted += n;
        }
        if (io->bytesToWrite() > 0) {
            waitWritten(deadline);
        }
    }
    // The slot refers to a local variable, so the connection must be gone before this function
    // returns.
    QObject::disconnect(counter);

    // Overrides may compute the count from running totals; the clamp keeps it between 0 and
    // accepted.
    const qint64 written = std::max<qint64>(0, std::min(confirmWritten(accepted, counted), accepted));
    // A write whose bytes all went out stays Ok, even if the token was cancelled or the deadline
    // passed meanwhile.
    if ((written < total) && (status == GPSIOStatus::Ok)) {
        if (isCancelled()) {
            status = GPSIOStatus::Cancelled;
        } else if (hasFailed()) {
            status = GPSIOStatus::Failed;
        } else {
            status = GPSIOStatus::TimedOut;
        }
    }
    // The error text is fetched before abortWrite(), which may reset the device.
    const QString message = (status == GPSIOStatus::Failed) ? lastError().message : QString();
    if ((status != GPSIOStatus::Ok) && (accepted > 0)) {
        abortWrite();
    }
    return {status, static_cast<qint32>(accepted), static_cast<qint32>(written), message};
}

bool GPSDeviceTransport::waitUntil(const Predicate &predicate, QDeadlineTimer deadline)
{
    if (!isCancelled() && !predicate() && !deadline.hasExpired()) {
        QEventLoop loop;
        const auto check = [&] {
            // Runs on each notification, so the predicate can be called many times and may do work
            // of its own, such as taking in data.
            if (isCancelled() || deadline.hasExpired() || predicate()) {
                loop.quit();
            }
        };
        // The loop is the context object of these connections, so they vanish with it when the
        // wait ends.
        if (QIODevice *io = device()) {
            QObject::connect(io, &QIODevice::readyRead, &loop, check);
            QObject::connect(io, &QIODevice::bytesWritten, &loop, check);
            if (auto *socket = qobject_cast<QAbstractSocket *>(io)) {
                QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, check);
                QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, check);
            } else if (auto *port = qobject_cast<QSerialPort *>(io)) {
                QObject::connect(port, &QSerialPort::errorOccurred, &loop, check);
            }
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (!deadline.isForever()) {
            timer.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 2147483647)));
        }
        // The callback runs on the cancelling thread, so quit() is queued to the loop's own
        // thread. Queuing also covers a cancel that lands just before exec(), where a direct
        // quit() would have no effect. If the token was already cancelled, the check below skips
        // the loop.
        const GPSCancelToken::Registration registration(
            cancelToken(), [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        if (!isCancelled()) {
            loop.exec();
        }
    }
    // Asked once more, so that a condition met just as the deadline passed still counts.
    return !isCancelled() && predicate();
}

bool GPSDeviceTransport::waitForDevice(const Predicate &predicate, QDeadlineTimer deadline)
{
    if (!device() || hasFailed()) {
        return false;
    }
    // A broken link has to end the wait as well, hence the combined predicate; the return line
    // then tells the two outcomes apart.
    waitUntil([this, &predicate] { return hasFailed() || predicate(); }, deadline);
    return !isCancelled() && !hasFailed() && predicate();
}
