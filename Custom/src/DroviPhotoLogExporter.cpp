/*
 * Runs one export at a time: exportLog checks the paths, starts _export on a pool thread and
 * returns, and _finished copies the worker's Result into the properties when the watcher reports
 * the end. While the worker runs, the two sides share just the WorkState: the cancel flag goes in
 * and the progress comes out. The worker touches no member of the object, which may therefore be
 * destroyed before the worker ends. _busy is set before the start and cleared in _finished, so a
 * second export can't replace a work state in use.
 */
#include "DroviPhotoLogExporter.h"

#include "DataFlashCaptureReader.h"
#include "DroviPhotoLogCsv.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(DroviPhotoLogExporterLog, "Drovi.DroviPhotoLogExporter")

namespace PhotoLogExport {

// Uses the class name as the translation context, so the static worker and the free functions look
// up their texts in the same place.
QString text(const char *text)
{
    return QCoreApplication::translate("DroviPhotoLogExporter", text);
}

// The same path once cleaned, or the same existing file reached through links or "..". (Two
// file infos of files that do not exist compare equal, so they are not compared directly.)
bool isSameFile(const QString &logFile, const QString &csvFile)
{
    // Compares text only, so "/logs/x/../a.bin" matches "/logs/a.bin" even when neither file
    // exists.
    if (QDir::cleanPath(logFile) == QDir::cleanPath(csvFile)) {
        return true;
    }
    // canonicalFilePath() asks the file system and is empty for a missing file. The emptiness test
    // keeps two missing files from matching on empty paths.
    const QString logCanonical = QFileInfo(logFile).canonicalFilePath();
    return !logCanonical.isEmpty() && logCanonical == QFileInfo(csvFile).canonicalFilePath();
}

} // namespace PhotoLogExport

DroviPhotoLogExporter::DroviPhotoLogExporter(QObject *parent)
    : QObject(parent)
    , _watcher(new QFutureWatcher<Result>(this))
{
    _progressTimer.setInterval(kPollIntervalMs);
    connect(&_progressTimer, &QTimer::timeout, this, &DroviPhotoLogExporter::_pollProgress);
    // Connected here, before setFuture() is ever called, so that even an export that ends at once
    // is reported.
    connect(_watcher, &QFutureWatcher<Result>::finished, this, &DroviPhotoLogExporter::_finished);
}

DroviPhotoLogExporter::~DroviPhotoLogExporter()
{
    // The worker holds its own reference to the work state: it stops at its next cancel test and
    // its result is dropped with the watcher.
    if (_workState) {
        _workState->cancelled = true;
    }
    // The watcher is a child object and is deleted by the QObject destructor, after this class's
    // members are gone. Disconnecting first keeps _finished from running on them.
    _watcher->disconnect(this);
}

bool DroviPhotoLogExporter::exportLog(const QString &logFile, const QString &csvFile)
{
    // Refused before anything is reset, so the message and progress of the running export stay as
    // they are.
    if (_busy) {
        return false;
    }
    // Clears the old result before the path checks, so a refused request shows its own reason and
    // no counts from an earlier export.
    _resetResult();
    if (!QDir::isAbsolutePath(logFile) || !QDir::isAbsolutePath(csvFile)) {
        _message = PhotoLogExport::text("Choose absolute local file paths.");
        emit stateChanged();
        return false;
    }
    if (PhotoLogExport::isSameFile(logFile, csvFile)) {
        _message = PhotoLogExport::text("Choose a CSV destination different from the source log.");
        emit stateChanged();
        return false;
    }

    // A fresh state for each export: a cancel flag left over from an earlier one would stop the
    // new worker at its first test.
    _workState = std::make_shared<WorkState>();
    _busy = true;
    _message = PhotoLogExport::text("Reading camera records...");
    // Matches the starting value in WorkState, so polls change nothing until the scanner reports
    // its first fraction.
    _setProgress(-1);
    emit stateChanged();

    qCDebug(DroviPhotoLogExporterLog) << "Exporting" << logFile << "to" << csvFile;
    // QtConcurrent::run copies its arguments, so the worker owns its paths and its own reference
    // to the work state, and no reference to a local or member crosses threads.
    _watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &DroviPhotoLogExporter::_export, logFile, csvFile, _workState));
    _progressTimer.start();
    return true;
}

void DroviPhotoLogExporter::cancel()
{
    // The state stays in place after an export ends. A late cancel then marks a state that no
    // worker reads, and the next export makes a new one.
    if (_workState) {
        _workState->cancelled = true;
    }
}

void DroviPhotoLogExporter::clearResult()
{
    if (_busy) {
        return;
    }
    _resetResult();
    emit stateChanged();
}

void DroviPhotoLogExporter::_resetResult()
{
    _message.clear();
    _outputFile.clear();
    _exportedCount = 0;
    _skippedCount = 0;
    _setProgress(0);
}

void DroviPhotoLogExporter::_setProgress(int progress)
{
    // The timer calls this ten times a second, so the signal goes out only on a real change.
    if (_progress != progress) {
        _progress = progress;
        emit progressChanged();
    }
}

void DroviPhotoLogExporter::_pollProgress()
{
    if (_workState) {
        _setProgress(_workState->progress.load());
    }
}

void DroviPhotoLogExporter::_finished()
{
    // Stopped first, so that no later poll overwrites the final 100 or 0 with the worker's last
    // scan value.
    _progressTimer.stop();
    const Result result = _watcher->result();
    const bool succeeded = result.resultCode == Succeeded;
    _exportedCount = succeeded ? result.exported : 0;
    // Kept on failure too: when no capture had a valid coordinate, the count still tells how many
    // were passed over.
    _skippedCount = result.skipped;
    _message = result.message;
    _outputFile = succeeded ? result.outputFile : QString();
    _setProgress(succeeded ? 100 : 0);
    // Cleared before the signal, so a handler of stateChanged can start the next export straight
    // away.
    _busy = false;
    qCDebug(DroviPhotoLogExporterLog) << "Export ended:" << result.resultCode << result.message;
    emit stateChanged();
}

int DroviPhotoLogExporter::_progressPercent(float fraction)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the conversion to int.
    if (!(fraction > 0.0f)) {
        return 0;
    }
    // For example, 0.5 gives 49.5 and so 49, while 1.0 and anything above give 99. The value 100
    // is left to _finished, after the file has been saved.
    return int(std::min(std::floor(double(fraction) * 99.0), 99.0));
}

bool DroviPhotoLogExporter::_writeRow(CsvSink &sink, const DataFlashParser::CameraCapture &capture)
{
    if (sink.writeFailed) {
        return false;
    }
    // A capture without a valid position is counted and the scan goes on; only a write error
    // returns false.
    if (!capture.coordinate.isValid()) {
        ++sink.skipped;
        return true;
    }
    // The index counts written rows from 1, not captures: if the second of three captures is
    // skipped, the third gets index 2.
    const QByteArray row = DroviPhotoLogCsv::row(sink.written + 1, capture);
    // A short write counts as a failure too, since it would leave a cut line in the table.
    if (sink.file->write(row) != row.size()) {
        sink.writeFailed = true;
        return false;
    }
    ++sink.written;
    return true;
}

DroviPhotoLogExporter::Result DroviPhotoLogExporter::_export(const QString &logFile, const QString &csvFile,
                                                             const std::shared_ptr<WorkState> &workState)
{
    Result result;
    const auto cancelled = [&result]() {
        result.resultCode = Cancelled;
        result.message = PhotoLogExport::text("Export cancelled.");
        return result;
    };
    // The task may have waited in the pool's queue, so a cancel can arrive before it starts; no
    // file has been touched yet.
    if (workState->cancelled) {
        return cancelled();
    }

    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly)) {
        result.message = PhotoLogExport::text("Could not open log: %1").arg(log.errorString());
        return result;
    }
    const qint64 size = log.size();
    // Tested before mapping, so an empty log gets its own message instead of a mapping error.
    if (size <= 0) {
        result.message = PhotoLogExport::text("The log file is empty.");
        return result;
    }
    // The mapping lasts as long as the QFile stays open, so `log` has to outlive the scan below.
    const uchar *mapped = log.map(0, size);
    if (!mapped) {
        result.message = PhotoLogExport::text("Could not map log: %1").arg(log.errorString());
        return result;
    }

    // Rows go to a temporary file until commit(); the existing destination is untouched up to
    // then.
    QSaveFile csv(csvFile);
    if (!csv.open(QIODevice::WriteOnly)) {
        result.message = PhotoLogExport::text("Could not create CSV: %1").arg(csv.errorString());
        return result;
    }
    if (csv.write(DroviPhotoLogCsv::kHeader.data(), DroviPhotoLogCsv::kHeader.size()) != DroviPhotoLogCsv::kHeader.size()) {
        result.message = PhotoLogExport::text("Could not write CSV: %1").arg(csv.errorString());
        csv.cancelWriting();
        return result;
    }

    CsvSink sink;
    sink.file = &csv;
    QString scanError;
    // The callbacks hold references to locals of this function. A false from _writeRow or a raised
    // cancel flag asks the scanner to stop.
    const bool scanned = DataFlashParser::visitCaptures(
        reinterpret_cast<const char *>(mapped), size,
        [&sink](const DataFlashParser::CameraCapture &capture) { return _writeRow(sink, capture); }, scanError,
        [&workState]() { return workState->cancelled.load(); },
        [&workState](float fraction) { workState->progress = _progressPercent(fraction); });
    result.skipped = sink.skipped;

    // The order of these tests matters. A cancel or a failed write can also end the scan early, so
    // testing `scanned` first could report either of them as a parsing error.
    if (workState->cancelled) {
        csv.cancelWriting();
        return cancelled();
    }
    if (sink.writeFailed) {
        result.message = PhotoLogExport::text("Could not write CSV: %1").arg(csv.errorString());
        csv.cancelWriting();
        return result;
    }
    if (!scanned) {
        result.message = PhotoLogExport::text("Log parsing failed: %1").arg(scanError);
        csv.cancelWriting();
        return result;
    }
    // A table holding just the header is not saved, so an earlier export at the destination is
    // kept.
    if (sink.written == 0) {
        result.message = PhotoLogExport::text("No camera records with valid coordinates were found.");
        csv.cancelWriting();
        return result;
    }
    // The last point of failure: buffered rows may be written only now, and the temporary file
    // takes the destination's name. A cancel raised after the test above no longer has an effect.
    if (!csv.commit()) {
        result.message = PhotoLogExport::text("Could not save CSV: %1").arg(csv.errorString());
        return result;
    }
    result.resultCode = Succeeded;
    result.outputFile = csvFile;
    result.exported = sink.written;
    result.message = PhotoLogExport::text("Exported %1 records; skipped %2 records with invalid coordinates.")
                         .arg(sink.written)
                         .arg(sink.skipped);
    return result;
}
