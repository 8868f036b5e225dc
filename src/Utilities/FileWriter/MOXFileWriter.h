#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <functional>

class QFile;
class QThread;

// Appends byte blocks to one file on a worker thread of its own, so the producing thread never
// waits for the disk. The worker takes everything queued in one swap, writes it, flushes it to
// the operating system and reports the new file size. Memory for queued data is capped.
//
// Unlike a writer that gives up after its first failure, this one starts a fresh worker at the
// next write after an open error, keeps writing after a failed block, and reports and counts
// every block it had to drop (over the pending limit, or refused by the disk): errorOccurred()
// per refused block, droppedBlocks() and blocksDropped().
class MOXFileWriter : public QObject
{
    Q_OBJECT

public:
    using Producer = std::function<QByteArray()>;

    static constexpr qint64 defaultPendingLimit = 52428800; // 50 MiB
    static constexpr int defaultFlushTimeoutMs = 5000;

    explicit MOXFileWriter(QObject *parent = nullptr);
    ~MOXFileWriter() override;

    // Changes the target file. A running worker writes what is queued to the old file first.
    void setFilePath(const QString &path);
    QString filePath() const;

    // Queues one block. Empty blocks are ignored; without a path the block is dropped silently;
    // over the pending limit it is dropped and counted.
    void write(const QByteArray &bytes);
    // Queues a block whose bytes are produced on the worker thread.
    void write(Producer producer);

    // Waits until everything queued so far is written. True when caught up or no worker runs;
    // false when the worker failed, a block was lost since the last flush, or the timeout passed.
    bool flush();

    // Ends the worker after it has written everything queued, and waits for it.
    void stop();

    bool isRunning() const;
    bool hasError() const;
    QString lastErrorString() const;
    qint64 pendingBytes() const { return _pendingBytes.load(); }
    qint64 droppedBlocks() const { return _droppedBlocks.load(); }

    qint64 pendingLimit() const { return _pendingLimit.load(); }
    void setPendingLimit(qint64 bytes) { _pendingLimit.store(bytes); }
    void setFlushTimeout(int ms) { _flushTimeoutMs = ms; }

signals:
    void errorOccurred(const QString &message);
    void fileSizeChanged(qlonglong size);
    // Total number of blocks dropped so far (emitted on the writer's thread, coalesced).
    void blocksDropped(qlonglong total);

private:
    struct Entry
    {
        QByteArray bytes;
        Producer producer;
    };

    void _enqueue(Entry entry, qint64 countedBytes);
    void _startLocked();
    void _workerRoutine();
    void _reportError(const QString &message);
    bool _writeBlock(QFile &file, const QByteArray &bytes);
    void _countDropped(qint64 blocks);

    mutable QMutex _mutex;
    QWaitCondition _condition;
    QList<Entry> _queue;
    QString _filePath;
    QString _lastError;
    QThread *_worker = nullptr;
    bool _running = false;
    bool _error = false;
    bool _stop = false;
    bool _busy = false;         // the worker is writing a batch it took out of the queue
    bool _workerEnded = false;  // the worker's routine returned (failure or stop)
    qint64 _fileSize = 0;
    std::atomic<qint64> _pendingBytes{0};
    std::atomic<qint64> _droppedBlocks{0};
    std::atomic<qint64> _writeFailures{0};
    qint64 _failuresSeenByFlush = 0; // guarded by the mutex
    std::atomic<bool> _dropReportPosted{false};
    std::atomic<qint64> _pendingLimit{defaultPendingLimit};
    int _flushTimeoutMs = defaultFlushTimeoutMs;
};
