#pragma once

// The temporary telemetry log being written. It is created under its own name at once (a new
// file, owner-only, never an existing one), locked while this station writes it (so that
// another running station does not take it for the log of a crashed run), and written in
// blocks: records collect in memory and are handed to a writer thread of the log's own when a
// block is full and no record waits longer than half a second, so a crash or a kill loses at
// most the last moment of the flight, and the thread that takes the records never waits for
// the disk. While records keep coming, the records themselves hand the block over once its
// oldest has waited a while; a timer runs only while records wait, for a stream that stops.
// A log left behind is found by its name and saved at the next start.
//
// Records are the telemetry log's: an 8-byte big-endian timestamp in microseconds, then the
// MAVLink bytes.

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QTimer>

class TelemetryLogWriter;

class TelemetryLogFile : public QObject
{
    Q_OBJECT

public:
    /// No buffered record waits longer than this for the writer (a full block goes at once).
    static constexpr int flushIntervalMs = 500;
    /// A record appended to a block whose oldest record has waited this long hands it over.
    static constexpr int handOverAgeMs = flushIntervalMs * 3 / 4;
    static constexpr qsizetype blockBytes = 64 * 1024;
    /// The largest record: a timestamp and the longest MAVLink frame.
    static constexpr qsizetype maxFrameRecordBytes = 8 + 287;

    explicit TelemetryLogFile(QObject *parent = nullptr);
    ~TelemetryLogFile() override;

    /// Creates a new file in folder, named from nameTemplate with its run of X characters
    /// replaced by random letters and digits, and opens it for writing. False, with
    /// errorString() and fileName() telling why and what, when no file could be made.
    bool create(const QString &folder, const QString &nameTemplate);
    bool isOpen() const { return _file.isOpen(); }
    QString fileName() const { return _file.fileName(); }
    QString errorString() const { return _errorString; }
    /// Bytes of the log, those still buffered included.
    qint64 size() const;

    /// Appends a record of the bytes. False once a write has failed (the log has then
    /// failed: nothing more is written).
    bool appendRecord(quint64 timestampUs, const char *bytes, qsizetype length);
    /// Appends a record whose bytes (at most maxLength) the caller writes in place:
    /// beginRecord gives where they go, commitRecord completes the record with their length.
    char *beginRecord(quint64 timestampUs, qsizetype maxLength);
    bool commitRecord(qsizetype length);

    /// Writes the buffered records to the file and waits until everything handed to the
    /// writer is in it. False when a write failed.
    bool flush();
    /// Flushes and closes; false when buffered records could not be written.
    bool close();
    /// Closes and deletes the file.
    void remove();

    /// Whether a running station holds the log at this path open for writing.
    static bool isInUse(const QString &path);

signals:
    /// A write failed; the records since the last successful write are lost and the log
    /// takes no more.
    void writeFailed(const QString &errorString);

private:
    /// Gives the buffered records to the writer thread.
    void _handOver();
    /// Waits until the writer has written everything handed to it; false when a write failed.
    bool _waitForWriter();
    void _onFlushTimer();
    void _onWriterFailed(quint64 generation, const QString &errorString);

    QFile _file;
    QByteArray _block;
    qint64 _handedOver = 0;
    qsizetype _recordStart = -1;
    bool _failed = false;
    QString _errorString;
    /// Single shot, running while records wait: started by the first record of a block.
    QTimer _flushTimer;
    /// Since the first record of the buffered block.
    QElapsedTimer _blockAge;
    /// Counts the files made, so that the writer tells a failure of this file from an earlier one's.
    quint64 _generation = 0;
    QThread _writerThread;
    TelemetryLogWriter *_writer = nullptr;
};
