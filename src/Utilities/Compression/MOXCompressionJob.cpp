/*
 * Wraps blocking compression calls in a pool task and brings their outcome back to the job's
 * thread. Each public operation packs its arguments into a function and passes it to
 * _startOperation, which resets the visible state, creates a new cancel flag and launches
 * _runWithProgress. The worker touches only its captured values, the promise and the shared flag;
 * the job's fields change in the slots driven by the future watcher. _onFutureFinished closes the
 * operation and frees the job for the next one.
 */
#include "MOXCompressionJob.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <exception>

MOX_LOGGING_CATEGORY(MOXCompressionJobLog, "Utilities.MOXCompressionJob")

MOXCompressionJob::MOXCompressionJob(QObject *parent)
    : QObject(parent)
    , _watcher(new QFutureWatcher<Result>(this))
{
    // Connected once, before a future is set, so a task that ends at once can't finish unnoticed.
    // The same watcher serves each later operation through setFuture.
    connect(_watcher, &QFutureWatcherBase::progressValueChanged, this, &MOXCompressionJob::_onProgressValueChanged);
    connect(_watcher, &QFutureWatcherBase::finished, this, &MOXCompressionJob::_onFutureFinished);
}

MOXCompressionJob::~MOXCompressionJob()
{
    // Cancelling before the wait below shortens it; the destructor blocks until the running work
    // returns.
    cancel();
    // The worker never outlives the job; no signal is emitted from here on.
    _watcher->disconnect(this);
    if (_future.isValid()) {
        _future.waitForFinished();
    }
}

void MOXCompressionJob::extractArchive(const QString &archivePath, const QString &outputDirectoryPath, qint64 maxBytes)
{
    // The arguments are captured by value because the work runs later on another thread, when the
    // caller's strings may be gone.
    _startOperation(ExtractArchive, archivePath, outputDirectoryPath,
                    [archivePath, outputDirectoryPath, maxBytes](const MOXCompression::ProgressCallback &progress) {
                        return MOXCompression::extractArchive(archivePath, outputDirectoryPath, MOXCompression::Auto,
                                                              progress, maxBytes);
                    });
}

void MOXCompressionJob::extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                                             qint64 maxBytes)
{
    _startOperation(ExtractArchiveAtomic, archivePath, outputDirectoryPath,
                    [archivePath, outputDirectoryPath, maxBytes](const MOXCompression::ProgressCallback &progress) {
                        return MOXCompression::extractArchiveAtomic(archivePath, outputDirectoryPath, progress, maxBytes);
                    });
}

void MOXCompressionJob::decompressFile(const QString &inputPath, const QString &outputPath, qint64 maxBytes)
{
    _startOperation(DecompressFile, inputPath, outputPath,
                    [inputPath, outputPath, maxBytes](const MOXCompression::ProgressCallback &progress) {
                        return MOXCompression::decompressFile(inputPath, outputPath, progress, maxBytes);
                    });
}

void MOXCompressionJob::extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath)
{
    // This work takes no progress callback, so progress stays at 0 until the task reports its
    // final 100.
    _startOperation(ExtractFile, archivePath, outputPath,
                    [archivePath, fileName, outputPath](const MOXCompression::ProgressCallback &) {
                        return MOXCompression::extractFile(archivePath, fileName, outputPath);
                    });
}

void MOXCompressionJob::extractFiles(const QString &archivePath, const QStringList &fileNames,
                                     const QString &outputDirectoryPath)
{
    _startOperation(ExtractFiles, archivePath, outputDirectoryPath,
                    [archivePath, fileNames, outputDirectoryPath](const MOXCompression::ProgressCallback &) {
                        return MOXCompression::extractFiles(archivePath, fileNames, outputDirectoryPath);
                    });
}

void MOXCompressionJob::cancel()
{
    // Does nothing once the task has finished, so a cancel arriving before _onFutureFinished runs
    // doesn't turn a completed operation into a cancelled one. The flag is null while idle.
    if (!_running || !_cancelFlag || _future.isFinished()) {
        return;
    }
    qCDebug(MOXCompressionJobLog) << "Cancelling operation:" << int(_operation);
    // A task still waiting in the pool skips its work; a running one stops at its next block.
    _cancelFlag->store(true);
    _future.cancel();
}

void MOXCompressionJob::_startOperation(Operation operation, const QString &sourcePath, const QString &outputPath,
                                        WorkFunction work)
{
    // A second start is dropped with a warning only: no field changes and no `finished` follows
    // for it.
    if (_running) {
        qCWarning(MOXCompressionJobLog) << "Operation already in progress";
        return;
    }
    qCDebug(MOXCompressionJobLog) << "Starting operation:" << int(operation) << "source:" << sourcePath << "output:" << outputPath;

    // State is reset before runningChanged(true), so its handlers already see the new paths, zero
    // progress and no old error. Signals go out only for values that really change.
    _operation = operation;
    if (_sourcePath != sourcePath) {
        _sourcePath = sourcePath;
        emit sourcePathChanged(_sourcePath);
    }
    if (_outputPath != outputPath) {
        _outputPath = outputPath;
        emit outputPathChanged(_outputPath);
    }
    _setProgress(0.0);
    if (!_errorString.isEmpty()) {
        _errorString.clear();
        emit errorStringChanged(_errorString);
    }
    _running = true;
    emit runningChanged(true);

    // Each operation has its own flag, shared with its task, so a cancelled state can't carry over
    // into the next operation.
    _cancelFlag = std::make_shared<std::atomic_bool>(false);
    _future = _runWithProgress(std::move(work), _cancelFlag);
    _watcher->setFuture(_future);
}

// Static, so the worker can't reach the job's fields. The captured shared pointer keeps the flag
// alive until the task is done.
QFuture<MOXCompressionJob::Result> MOXCompressionJob::_runWithProgress(WorkFunction work,
                                                                      std::shared_ptr<std::atomic_bool> cancelFlag)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [work = std::move(work), cancelFlag](QPromise<Result> &promise) {
        promise.setProgressRange(0, 100);
        Result result;
        if (!cancelFlag->load()) {
            const MOXCompression::ProgressCallback progress = [&promise, &cancelFlag](qint64 bytes, qint64 total) {
                // Returning false is the request to stop; the work has to act on it.
                if (promise.isCanceled() || cancelFlag->load()) {
                    return false;
                }
                int percent = 0;
                if (total >= 1) {
                    // With a known total, 3 of 4 MiB gives 75. The clamp covers sources that
                    // report more bytes than the total.
                    percent = static_cast<int>(qBound(qint64(0), bytes * 100 / total, qint64(100)));
                } else if (bytes > 0) {
                    // Without a total the value creeps towards 50 and never reaches it: 1 MiB
                    // gives 50 * (1 - 1/2) = 25, 3 MiB gives 37.5, cut to 37. The bar moves
                    // without claiming to be nearly done.
                    const double mebibytes = static_cast<double>(bytes) / 1048576.0;
                    percent = static_cast<int>(50.0 * (1.0 - 1.0 / (mebibytes + 1.0)));
                }
                promise.setProgressValue(percent);
                return true;
            };
            try {
                // An exception caught below becomes an ordinary failed Result instead of being
                // stored in the future.
                result.success = work(progress);
            } catch (const std::exception &e) {
                qCWarning(MOXCompressionJobLog) << "Exception during compression operation:" << e.what();
                result.success = false;
            }
            // The error state is per thread: read it here, on the thread that did the work.
            result.error = MOXCompression::lastError();
            result.errorText = MOXCompression::lastErrorString();
        }
        // Also reached when the work failed, so full progress alone doesn't mean success.
        promise.setProgressValue(100);
        promise.addResult(result);
    });
}

void MOXCompressionJob::_onProgressValueChanged(int progressValue)
{
    _setProgress(progressValue / 100.0);
}

void MOXCompressionJob::_setProgress(double progress)
{
    // Skips repeated values, so handlers run only on a real change.
    if (qFuzzyCompare(progress, _progress)) {
        return;
    }
    _progress = progress;
    emit progressChanged(_progress);
}

void MOXCompressionJob::_onFutureFinished()
{
    bool success = false;
    QString errorText;
    // Cancellation is tested first and wins even if the task delivered a result in the meantime.
    const bool cancelled = _future.isCanceled() || (_cancelFlag && _cancelFlag->load());
    if (cancelled) {
        errorText = MOXCompression::errorString(MOXCompression::Cancelled);
        qCDebug(MOXCompressionJobLog) << "Operation cancelled:" << int(_operation);
    } else if (_future.resultCount() > 0) {
        const Result result = _future.result();
        success = result.success;
        if (!success) {
            // The text recorded by the worker is more specific; the general text for the error
            // code is used only when it is empty.
            errorText = result.errorText.isEmpty() ? MOXCompression::errorString(result.error) : result.errorText;
        }
    } else {
        errorText = MOXCompression::errorString(MOXCompression::InternalError);
    }
    qCDebug(MOXCompressionJobLog) << "Operation finished:" << int(_operation) << "success:" << success << "error:" << errorText;

    if (success) {
        if (!_errorString.isEmpty()) {
            _errorString.clear();
            emit errorStringChanged(_errorString);
        }
        _setProgress(1.0);
    } else if (!errorText.isEmpty() && errorText != _errorString) {
        _errorString = errorText;
        emit errorStringChanged(_errorString);
    }
    if (_running) {
        _running = false;
        emit runningChanged(false);
    }
    _operation = None;
    _cancelFlag.reset();
    // Emitted last, when the job is idle again, so a handler may start the next operation directly
    // from here.
    emit finished(success);
}
