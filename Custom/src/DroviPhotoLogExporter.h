#pragma once

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviPhotoLogExporterLog)

class QSaveFile;

namespace DataFlashParser {
struct CameraCapture;
}

/// Writes the camera records (CAM) of an ArduPilot DataFlash log (".bin") as a CSV table of photo
/// positions. The log is memory-mapped and scanned on a task of the global thread pool; the table
/// goes through a save file, so the destination is only replaced by a complete export. Progress
/// crosses from the task through one atomic value that a 100 ms timer polls; a cancel takes effect
/// at the scanner's next cancel test.
class DroviPhotoLogExporter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString outputFile READ outputFile NOTIFY stateChanged)
    Q_PROPERTY(qint64 exportedCount READ exportedCount NOTIFY stateChanged)
    Q_PROPERTY(qint64 skippedCount READ skippedCount NOTIFY stateChanged)

public:
    /// Shared by the object and its worker task; whichever lets go last frees it.
    struct WorkState
    {
        std::atomic_bool cancelled{false};
        std::atomic<int> progress{-1};
    };

    enum ResultCode { Succeeded = 0, Failed = 1, Cancelled = 2 };

    struct Result
    {
        int resultCode = Failed;
        QString message;
        QString outputFile;
        qint64 exported = 0;
        qint64 skipped = 0;
    };

    static constexpr int kPollIntervalMs = 100;

    explicit DroviPhotoLogExporter(QObject *parent = nullptr);
    ~DroviPhotoLogExporter() override;

    bool busy() const { return _busy; }
    int progress() const { return _progress; }
    QString message() const { return _message; }
    QString outputFile() const { return _outputFile; }
    qint64 exportedCount() const { return _exportedCount; }
    qint64 skippedCount() const { return _skippedCount; }

    /// Starts exporting `logFile` to `csvFile` (both absolute); false, with the reason in
    /// `message`, when the export was not started.
    Q_INVOKABLE bool exportLog(const QString &logFile, const QString &csvFile);
    /// Asks the running export to stop; the state changes when the worker has ended.
    Q_INVOKABLE void cancel();
    /// Forgets the last result; ignored while an export runs.
    Q_INVOKABLE void clearResult();

    /// The whole export, run on the worker.
    static Result _export(const QString &logFile, const QString &csvFile, const std::shared_ptr<WorkState> &workState);
    /// The scan fraction (0 to 1) as the percentage shown while scanning, 0 to 99.
    static int _progressPercent(float fraction);

signals:
    void stateChanged();
    void progressChanged();

private:
    /// The rows written so far by one export.
    struct CsvSink
    {
        QSaveFile *file = nullptr;
        qint64 written = 0;
        qint64 skipped = 0;
        bool writeFailed = false;
    };

    /// Writes one capture (or counts it as skipped); false stops the scan.
    static bool _writeRow(CsvSink &sink, const DataFlashParser::CameraCapture &capture);

    void _resetResult();
    void _setProgress(int progress);
    void _pollProgress();
    void _finished();

    std::shared_ptr<WorkState> _workState;
    QTimer _progressTimer;
    QFutureWatcher<Result> *_watcher = nullptr;

    bool _busy = false;
    int _progress = -1;
    QString _message;
    QString _outputFile;
    qint64 _exportedCount = 0;
    qint64 _skippedCount = 0;
};
