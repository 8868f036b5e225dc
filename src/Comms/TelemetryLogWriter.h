#pragma once

// Writes the telemetry log's blocks to its file on a thread of its own, so that a slow or
// stalled disk never holds up the thread that receives the messages. Blocks are written in
// the order they were handed over, each once and whole (short writes are continued). After a
// failed write the blocks of the same file are dropped: a log with a hole in the middle is
// worse than one that ends early.
//
// Each file is known by a number the owner gives it (its generation), so a failure of one file
// never stops the writing of the next one.

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>

class TelemetryLogWriter : public QObject
{
    Q_OBJECT

public:
    explicit TelemetryLogWriter(QObject *parent = nullptr);

    /// Writes the block to the descriptor unless a write of this generation failed before.
    /// Runs on the writer's thread (the owner calls it queued).
    void write(quint64 generation, int descriptor, const QByteArray &block);

    /// Whether a write of this generation failed, and why. Safe from any thread.
    bool hasFailed(quint64 generation, QString *errorString = nullptr) const;

signals:
    /// A write of this generation failed; nothing more of it is written.
    void failed(quint64 generation, const QString &errorString);

private:
    mutable QMutex _mutex;
    quint64 _failedGeneration = 0;  ///< 0: none failed
    QString _errorString;
};
