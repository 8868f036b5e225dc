#include "TelemetryLogWriter.h"
#include "MAVLinkProtocol.h"

#include <QtCore/QMutexLocker>

#include <cerrno>
#include <cstring>

#include <unistd.h>

TelemetryLogWriter::TelemetryLogWriter(QObject *parent)
    : QObject(parent)
{
}

void TelemetryLogWriter::write(quint64 generation, int descriptor, const QByteArray &block)
{
    if (hasFailed(generation)) {
        return;
    }
    const char *data = block.constData();
    qsizetype left = block.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const QString reason = written < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : tr("Nothing could be written");
            {
                QMutexLocker locker(&_mutex);
                _failedGeneration = generation;
                _errorString = reason;
            }
            qCWarning(MAVLinkProtocolLog) << "Telemetry log write failed:" << reason;
            emit failed(generation, reason);
            return;
        }
        data += written;
        left -= written;
    }
}

bool TelemetryLogWriter::hasFailed(quint64 generation, QString *errorString) const
{
    QMutexLocker locker(&_mutex);
    if (_failedGeneration != generation || generation == 0) {
        return false;
    }
    if (errorString) {
        *errorString = _errorString;
    }
    return true;
}
