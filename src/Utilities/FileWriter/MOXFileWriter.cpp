#include "MOXFileWriter.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

MOXFileWriter::MOXFileWriter(QObject *parent)
    : QObject(parent)
{
}

MOXFileWriter::~MOXFileWriter()
{
    stop();
}

QString MOXFileWriter::filePath() const
{
    const QMutexLocker locker(&_mutex);
    return _filePath;
}

bool MOXFileWriter::isRunning() const
{
    const QMutexLocker locker(&_mutex);
    return _running;
}

bool MOXFileWriter::hasError() const
{
    const QMutexLocker locker(&_mutex);
    return _error;
}

QString MOXFileWriter::lastErrorString() const
{
    const QMutexLocker locker(&_mutex);
    return _lastError;
}

void MOXFileWriter::write(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    _enqueue(Entry{bytes, {}}, bytes.size());
}

void MOXFileWriter::write(Producer producer)
{
    if (!producer) {
        return;
    }
    _enqueue(Entry{{}, std::move(producer)}, 0);
}

void MOXFileWriter::_enqueue(Entry entry, qint64 countedBytes)
{
    // The test runs before the block is added, so the queue may exceed the limit by one block.
    if (_pendingBytes.load() > _pendingLimit.load()) {
        _countDropped(1);
        return;
    }

    bool restart = false;
    {
        const QMutexLocker locker(&_mutex);
        if (_filePath.isEmpty()) {
            return;
        }
        restart = _worker && _workerEnded && !_stop;
    }
    if (restart) {
        // The previous worker ended after a failure: collect it and try again with a new one.
        stop();
    }

    {
        const QMutexLocker locker(&_mutex);
        if (_filePath.isEmpty()) {
            return;
        }
        if (!_worker) {
            _startLocked();
        }
        _queue.append(std::move(entry));
        _pendingBytes.fetch_add(countedBytes);
    }
    _condition.wakeAll();
}

void MOXFileWriter::_startLocked()
{
    if (_worker) {
        return;
    }
    _stop = false;
    _workerEnded = false;
    _error = false;
    _worker = QThread::create([this]() { _workerRoutine(); });
    _worker->setObjectName(QStringLiteral("MOXFileWriter"));
    _worker->start(); // inherits the creating thread's priority
}

void MOXFileWriter::_reportError(const QString &message)
{
    {
        const QMutexLocker locker(&_mutex);
        _lastError = message;
        _error = true;
    }
    QMetaObject::invokeMethod(this, [this, message]() { emit errorOccurred(message); }, Qt::QueuedConnection);
}

void MOXFileWriter::_countDropped(qint64 blocks)
{
    if (blocks <= 0) {
        return;
    }
    _droppedBlocks.fetch_add(blocks);
    // One pending report at a time; it carries the total when it is delivered.
    if (!_dropReportPosted.exchange(true)) {
        QMetaObject::invokeMethod(this, [this]() {
            _dropReportPosted.store(false);
            emit blocksDropped(_droppedBlocks.load());
        }, Qt::QueuedConnection);
    }
}

bool MOXFileWriter::_writeBlock(QFile &file, const QByteArray &bytes)
{
    if (bytes.isEmpty() || file.write(bytes) == bytes.size()) {
        return true;
    }
    // The file is unbuffered: this block, and only this one, did not reach the operating system.
    const QString reason = file.errorString();
    file.unsetError();
    _writeFailures.fetch_add(1);
    _countDropped(1);
    _reportError(QStringLiteral("Lost %1 bytes writing %2: %3").arg(bytes.size()).arg(file.fileName(), reason));
    return false;
}

void MOXFileWriter::_workerRoutine()
{
    QString path;
    {
        const QMutexLocker locker(&_mutex);
        path = _filePath;
    }

    // Unbuffered, so that every block reaches the operating system when it is written and a
    // failure (a full disk, a file-size limit) belongs to the block that met it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        _reportError(file.errorString());
        const QMutexLocker locker(&_mutex);
        _workerEnded = true;
        _condition.wakeAll();
        return;
    }

    {
        const QMutexLocker locker(&_mutex);
        _running = true;
        _fileSize = file.size();
    }

    while (true) {
        QList<Entry> batch;
        bool stopping = false;
        {
            QMutexLocker locker(&_mutex);
            while (_queue.isEmpty() && !_stop) {
                _condition.wait(&_mutex);
            }
            batch.swap(_queue);
            stopping = _stop;
            _busy = true;
        }

        qint64 batchSum = 0;
        for (Entry &entry : batch) {
            if (entry.producer) {
                entry.bytes = entry.producer();
                entry.producer = nullptr;
            } else {
                batchSum += entry.bytes.size();
            }
        }
        // A failed block is counted and reported; the blocks after it are still tried, so a
        // disk that has room again loses nothing more.
        for (const Entry &entry : std::as_const(batch)) {
            (void) _writeBlock(file, entry.bytes);
        }
        _pendingBytes.fetch_sub(batchSum);

        const qint64 size = file.size();
        {
            const QMutexLocker locker(&_mutex);
            _fileSize = size;
            _busy = false;
        }
        QMetaObject::invokeMethod(this, [this, size]() { emit fileSizeChanged(size); }, Qt::QueuedConnection);
        _condition.wakeAll();

        if (stopping) {
            break;
        }
    }

    // Final drain: blocks queued behind the stop are still written.
    QList<Entry> rest;
    {
        const QMutexLocker locker(&_mutex);
        rest.swap(_queue);
        _pendingBytes.store(0);
    }
    for (Entry &entry : rest) {
        if (entry.producer) {
            entry.bytes = entry.producer();
        }
        (void) _writeBlock(file, entry.bytes);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        _writeFailures.fetch_add(1);
        _reportError(QStringLiteral("Closing %1 failed: %2").arg(file.fileName(), file.errorString()));
    }
    {
        const QMutexLocker locker(&_mutex);
        _running = false;
        _busy = false;
        _fileSize = 0;
        _workerEnded = true;
    }
    _condition.wakeAll();
}

bool MOXFileWriter::flush()
{
    QMutexLocker locker(&_mutex);
    if (!_worker) {
        return true;
    }
    _condition.wakeAll();
    const QDeadlineTimer deadline(_flushTimeoutMs, Qt::CoarseTimer);
    while ((!_queue.isEmpty() || _busy) && !_workerEnded && !_stop) {
        if (!_condition.wait(&_mutex, deadline)) {
            return false;
        }
    }
    // Caught up, but a block lost since the last flush means the data did not all arrive.
    const qint64 failures = _writeFailures.load();
    const bool nothingLost = (failures == _failuresSeenByFlush);
    _failuresSeenByFlush = failures;
    return nothingLost && !(_workerEnded && _error);
}

void MOXFileWriter::stop()
{
    QThread *worker = nullptr;
    {
        const QMutexLocker locker(&_mutex);
        if (!_worker) {
            return;
        }
        _stop = true;
        worker = _worker;
    }
    _condition.wakeAll();
    worker->wait();
    delete worker;
    {
        const QMutexLocker locker(&_mutex);
        _worker = nullptr;
        _running = false;
        _stop = false;
        _busy = false;
        // A worker that never opened the file leaves its queue behind; those blocks are lost.
        if (!_queue.isEmpty()) {
            qint64 lost = 0;
            for (const Entry &entry : _queue) {
                lost += (entry.bytes.isEmpty() && !entry.producer) ? 0 : 1;
            }
            _queue.clear();
            _pendingBytes.store(0);
            _countDropped(lost);
        }
    }
}

void MOXFileWriter::setFilePath(const QString &path)
{
    bool hadWorker = false;
    {
        const QMutexLocker locker(&_mutex);
        if (path == _filePath) {
            return;
        }
        hadWorker = (_worker != nullptr);
    }
    if (hadWorker) {
        stop();
    }
    const QMutexLocker locker(&_mutex);
    _filePath = path;
    _error = false;
    _lastError.clear();
    if (hadWorker && !path.isEmpty()) {
        _startLocked();
    }
}
