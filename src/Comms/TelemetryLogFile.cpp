#include "TelemetryLogFile.h"
#include "MAVLinkProtocol.h"
#include "TelemetryLogWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QtEndian>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TelemetryLogFileDetail {

constexpr int createAttempts = 100;

QString nameFromTemplate(const QString &nameTemplate)
{
    static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = nameTemplate;
    const qsizetype end = name.lastIndexOf(QLatin1Char('X')) + 1;
    qsizetype start = end;
    while (start > 0 && name[start - 1] == QLatin1Char('X')) {
        --start;
    }
    for (qsizetype i = start; i < end; ++i) {
        name[i] = QLatin1Char(characters[QRandomGenerator::system()->bounded(int(sizeof(characters) - 1))]);
    }
    return name;
}

} // namespace TelemetryLogFileDetail

TelemetryLogFile::TelemetryLogFile(QObject *parent)
    : QObject(parent)
    , _writer(new TelemetryLogWriter())
{
    _flushTimer.setObjectName(QStringLiteral("telemetryLogFlushTimer"));
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(flushIntervalMs);
    (void) connect(&_flushTimer, &QTimer::timeout, this, &TelemetryLogFile::_onFlushTimer);
    _writerThread.setObjectName(QStringLiteral("TelemetryLogWriter"));
    _writer->moveToThread(&_writerThread);
    (void) connect(_writer, &TelemetryLogWriter::failed, this, &TelemetryLogFile::_onWriterFailed, Qt::QueuedConnection);
}

TelemetryLogFile::~TelemetryLogFile()
{
    (void) close();
    _writerThread.quit();
    (void) _writerThread.wait();
    delete _writer;
}

bool TelemetryLogFile::create(const QString &folder, const QString &nameTemplate)
{
    (void) close();
    ++_generation;
    _failed = false;
    _handedOver = 0;
    _errorString.clear();
    _block.clear();
    _block.reserve(blockBytes + maxFrameRecordBytes);
    for (int attempt = 0; attempt < TelemetryLogFileDetail::createAttempts; ++attempt) {
        _file.setFileName(QDir(folder).filePath(TelemetryLogFileDetail::nameFromTemplate(nameTemplate)));
        // A new file only: an existing name (or a link planted under it) is never opened.
        if (_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (::flock(_file.handle(), LOCK_EX | LOCK_NB) != 0) {
                qCWarning(MAVLinkProtocolLog) << "Could not lock the temporary log" << _file.fileName();
            }
            if (!_writerThread.isRunning()) {
                _writerThread.start();
            }
            return true;
        }
        if (_file.error() != QFileDevice::OpenError || !QFileInfo::exists(_file.fileName())) {
            break;
        }
    }
    _errorString = _file.errorString();
    return false;
}

qint64 TelemetryLogFile::size() const
{
    return _handedOver + _block.size();
}

char *TelemetryLogFile::beginRecord(quint64 timestampUs, qsizetype maxLength)
{
    _recordStart = _block.size();
    _block.resize(_recordStart + 8 + maxLength);
    qToBigEndian<quint64>(timestampUs, _block.data() + _recordStart);
    return _block.data() + _recordStart + 8;
}

bool TelemetryLogFile::commitRecord(qsizetype length)
{
    if (_recordStart < 0) {
        return false;
    }
    _block.resize(_recordStart + 8 + length);
    const bool first = _recordStart == 0;
    _recordStart = -1;
    if (_failed) {
        _block.clear();
        return false;
    }
    if (first) {
        _blockAge.start();
        _flushTimer.start();
    } else if (_block.size() >= blockBytes || _blockAge.elapsed() >= handOverAgeMs) {
        _handOver();
    }
    return true;
}

bool TelemetryLogFile::appendRecord(quint64 timestampUs, const char *bytes, qsizetype length)
{
    std::memcpy(beginRecord(timestampUs, length), bytes, size_t(length));
    return commitRecord(length);
}

bool TelemetryLogFile::flush()
{
    if (_failed || !_file.isOpen()) {
        _block.clear();
        return !_failed;
    }
    _handOver();
    return _waitForWriter();
}

void TelemetryLogFile::_handOver()
{
    _flushTimer.stop();
    if (_block.isEmpty() || _failed || !_file.isOpen()) {
        return;
    }
    _handedOver += _block.size();
    (void) QMetaObject::invokeMethod(
        _writer,
        [writer = _writer, generation = _generation, descriptor = _file.handle(), block = std::exchange(_block, QByteArray())]() {
            writer->write(generation, descriptor, block);
        },
        Qt::QueuedConnection);
    _block.reserve(blockBytes + maxFrameRecordBytes);
}

bool TelemetryLogFile::_waitForWriter()
{
    if (_writerThread.isRunning()) {
        // The writer takes its work in order: once this has run, everything before it is written.
        (void) QMetaObject::invokeMethod(_writer, []() {}, Qt::BlockingQueuedConnection);
    }
    QString reason;
    if (_writer->hasFailed(_generation, &reason)) {
        _failed = true;
        _errorString = reason;
        _block.clear();
        return false;
    }
    return true;
}

bool TelemetryLogFile::close()
{
    _flushTimer.stop();
    if (!_file.isOpen()) {
        return !_failed;
    }
    const bool flushed = flush();
    // Only now, with nothing left for the writer, may the descriptor go (and its number be
    // given to another file).
    _file.close();  // also ends the lock
    return flushed;
}

void TelemetryLogFile::remove()
{
    _flushTimer.stop();
    _block.clear();
    if (_file.isOpen()) {
        (void) _waitForWriter();
        _file.close();
    }
    if (!_file.fileName().isEmpty()) {
        (void) QFile::remove(_file.fileName());
    }
}

void TelemetryLogFile::_onFlushTimer()
{
    _handOver();
}

void TelemetryLogFile::_onWriterFailed(quint64 generation, const QString &errorString)
{
    // A failure of a file closed since (its close has reported it) or reported already.
    if (generation != _generation || !_file.isOpen() || _failed) {
        return;
    }
    _failed = true;
    _errorString = errorString;
    _block.clear();
    emit writeFailed(_errorString);
}

bool TelemetryLogFile::isInUse(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}
