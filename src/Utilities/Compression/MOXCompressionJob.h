/*
 * Declares a job object usable from QML whose properties mirror fields changed only on the owning
 * thread. A start method hands a WorkFunction to _startOperation; the pool task returns a Result
 * through the future, and the private slots translate it into properties and signals. Worker and
 * job share nothing but the atomic cancel flag.
 */
#pragma once

// Runs one compression operation at a time on the global thread pool and reports progress,
// running state, error text and exactly one `finished` per started operation on the thread
// that owns the job. Cancel stops the work at its next block; an extraction then removes what
// it created.

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

#include "MOXCompression.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCompressionJobLog)

class MOXCompressionJob : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourcePathChanged)
    Q_PROPERTY(QString outputPath READ outputPath NOTIFY outputPathChanged)

public:
    // None marks the idle job. It is restored before `finished` is emitted, so a handler that
    // needs to know what ended must have kept the value itself.
    enum Operation { None = 0, ExtractArchive = 1, ExtractArchiveAtomic = 2, DecompressFile = 3, ExtractFile = 4, ExtractFiles = 5 };
    Q_ENUM(Operation)

    // What a pool task hands back: the result and the pool thread's compression error.
    struct Result
    {
        // Starts as a failure, so a task that skipped its work because of an early cancel never
        // reads as successful.
        bool success = false;
        MOXCompression::Error error = MOXCompression::None;
        QString errorText;
    };

    using WorkFunction = std::function<bool(const MOXCompression::ProgressCallback &)>;

    explicit MOXCompressionJob(QObject *parent = nullptr);
    // Cancels and then blocks until the worker has returned.
    ~MOXCompressionJob() override;

    // Runs from 0.0 to 1.0, in steps of a hundredth while the worker reports.
    double progress() const { return _progress; }
    bool isRunning() const { return _running; }
    // Empty while an operation starts and after a success; otherwise holds the last failure or
    // cancellation text.
    QString errorString() const { return _errorString; }
    QString sourcePath() const { return _sourcePath; }
    QString outputPath() const { return _outputPath; }
    Operation operation() const { return _operation; }

    Q_INVOKABLE void extractArchive(const QString &archivePath, const QString &outputDirectoryPath,
                                    qint64 maxBytes = MOXCompression::kDefaultMaxOutputBytes);
    Q_INVOKABLE void extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                                          qint64 maxBytes = MOXCompression::kDefaultMaxOutputBytes);
    // An empty outputPath is passed on as it is, and the outputPath property then shows empty as
    // well.
    Q_INVOKABLE void decompressFile(const QString &inputPath, const QString &outputPath = QString(),
                                    qint64 maxBytes = MOXCompression::kDefaultMaxOutputBytes);
    Q_INVOKABLE void extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath);
    Q_INVOKABLE void extractFiles(const QString &archivePath, const QStringList &fileNames,
                                  const QString &outputDirectoryPath);
    // Returns at once; the end is reported later through `finished(false)`. It has no effect on an
    // idle job.
    Q_INVOKABLE void cancel();

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void finished(bool success);
    void errorStringChanged(const QString &errorString);
    void sourcePathChanged(const QString &sourcePath);
    void outputPathChanged(const QString &outputPath);

private slots:
    void _onProgressValueChanged(int progressValue);
    void _onFutureFinished();

private:
    void _startOperation(Operation operation, const QString &sourcePath, const QString &outputPath, WorkFunction work);
    void _setProgress(double progress);
    static QFuture<Result> _runWithProgress(WorkFunction work, std::shared_ptr<std::atomic_bool> cancelFlag);

    // A child of the job, so Qt's parent ownership deletes it.
    QFutureWatcher<Result> *_watcher = nullptr;
    // Kept beside the watcher so cancel() and the destructor can act on the task directly.
    QFuture<Result> _future;
    double _progress = 0.0;
    bool _running = false;
    QString _errorString;
    QString _sourcePath;
    QString _outputPath;
    Operation _operation = None;
    // Null while idle. It is shared because the worker may still read it while the job lets go of
    // its own reference.
    std::shared_ptr<std::atomic_bool> _cancelFlag;
};
