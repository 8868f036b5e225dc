/*
 * Appends journal records line by line to a file whose path is chosen once, and saves batch
 * snapshots beside it. appendRecord drives most of this: it picks the path, opens the file,
 * rotates it when the new line would not fit, closes off an unfinished last line and writes.
 * Snapshot names are built from the journal path, so writeSnapshot saves nothing until an
 * appendRecord call has chosen it. The first successful append and each saved snapshot lead to
 * _applyRetention, which bounds the folder while sparing the files in use.
 */
#include "DroviFleetJournalFile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>

#include <cerrno>

#include "AppSettings.h"
#include "DroviSettings.h"
#include "MOXLoggingCategory.h"
#include "SettingsManager.h"

MOX_LOGGING_CATEGORY(DroviFleetJournalFileLog, "Drovi.Fleet.DroviFleetJournalFile")

namespace {

/// The bounds as the "Drovi" settings give them; none where the group is not registered.
DroviFleetJournalRetention::Limits settingsRetention()
{
    DroviFleetJournalRetention::Limits limits;
    SettingsManager *const settings = SettingsManager::instance();
    auto *const drovi = settings ? qobject_cast<DroviSettings *>(settings->value(QStringLiteral("droviSettings")).value<QObject *>()) : nullptr;
    if (drovi) {
        // The setting counts days. toLongLong() comes first so that the product is computed in 64
        // bits: 30 days are 2,592,000,000 ms, more than a 32-bit int holds. A setting of 0 stays
        // 0, which apply() takes as no bound.
        limits.maximumAgeMs = drovi->fleetJournalMaximumAge()->rawValue().toLongLong() * 24 * 60 * 60 * 1000;
        limits.maximumBytes = drovi->fleetJournalMaximumSize()->rawValue().toLongLong() * 1024 * 1024;
    }
    return limits;
}

} // namespace

DroviFleetJournalFile::DroviFleetJournalFile()
    : DroviFleetJournalFile([] { return AppSettings::savePathSubdirectory(QStringLiteral("Telemetry")); },
                            [] { return QDateTime::currentDateTimeUtc(); })
{
    // The function is stored, not its result, so a changed setting counts the next time the bounds
    // are applied.
    _retention = settingsRetention;
}

void DroviFleetJournalFile::_applyRetention()
{
    if (!_retention || _journalPath.isEmpty()) {
        return;
    }
    // apply() compares these entries with absolute file paths as plain strings, so they must be
    // absolute too; otherwise the running journal could be deleted. Rotated files are not listed
    // and may go.
    QSet<QString> inUse{QFileInfo(_journalPath).absoluteFilePath()};
    if (!_currentSnapshot.isEmpty()) {
        inUse.insert(QFileInfo(_currentSnapshot).absoluteFilePath());
    }
    _lastRetention = DroviFleetJournalRetention::apply(QFileInfo(_journalPath).absolutePath(), _retention(), inUse, _clock());
    if (!_lastRetention.removed.isEmpty()) {
        qCInfo(DroviFleetJournalFileLog) << "Journal folder bounded: removed" << _lastRetention.removed.size() << "files, kept"
                                         << _lastRetention.keptBytes << "bytes";
    }
}

DroviFleetJournalFile::DroviFleetJournalFile(FolderSource folder, Clock clock)
    : _folder(std::move(folder))
    , _clock(std::move(clock))
{
}

QString DroviFleetJournalFile::fileNameFor(const QDateTime &time)
{
    // The digit groups of 8, 6 and 3 must stay in step with the pattern in isJournalFile(), or
    // retention would no longer recognise the files.
    return QStringLiteral("fleet-operations-%1.jsonl").arg(time.toUTC().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

QByteArray DroviFleetJournalFile::lineFor(const QJsonObject &record)
{
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Outside strings the compact form is plain ASCII, and in UTF-8 these byte sequences are
    // always the whole character, so replacing them only touches string contents.
    line.replace("\xE2\x80\xA8", "\\u2028").replace("\xE2\x80\xA9", "\\u2029").replace("\xC2\x85", "\\u0085");
    line.append('\n');
    return line;
}

QString DroviFleetJournalFile::snapshotPath(int batchNumber) const
{
    if (_journalPath.isEmpty()) {
        return QString();
    }
    // The same batch number gives the same path, so saving a batch again replaces its earlier
    // snapshot.
    return _journalPath + QStringLiteral(".batch-%1-missions.json").arg(batchNumber);
}

bool DroviFleetJournalFile::_choosePath()
{
    if (!_journalPath.isEmpty()) {
        return true;
    }
    const QString folder = _folder ? _folder() : QString();
    if (folder.isEmpty()) {
        qCDebug(DroviFleetJournalFileLog) << "No telemetry folder: the save path is unset or missing";
        return false;
    }
    if (!QDir().mkpath(folder)) {
        qCWarning(DroviFleetJournalFileLog) << "Telemetry folder cannot be created:" << folder;
        return false;
    }
    // Only the name is settled here; the file comes into being when appendRecord opens it.
    _journalPath = QDir(folder).filePath(fileNameFor(_clock()));
    qCDebug(DroviFleetJournalFileLog) << "Journal file" << _journalPath;
    return true;
}

// The result is false in every case, so that callers can write `return _fail(...)`.
bool DroviFleetJournalFile::_fail(const QString &platformText)
{
    _lastError = QCoreApplication::translate("DroviFleetAudit", "Operation log cannot be written: %1").arg(platformText);
    qCWarning(DroviFleetJournalFileLog) << _lastError;
    return false;
}

void DroviFleetJournalFile::setLimits(qint64 maximumFileBytes, int keptFiles)
{
    // Zero or a negative size becomes 1, with which every record after the first causes a
    // rotation.
    _maximumFileBytes = qMax<qint64>(1, maximumFileBytes);
    _keptFiles = qMax(0, keptFiles);
}

QString DroviFleetJournalFile::rotatedPath(int index) const
{
    return _journalPath.isEmpty() ? QString() : _journalPath + QStringLiteral(".%1").arg(index);
}

bool DroviFleetJournalFile::_rotate(QString *failure)
{
    // The oldest goes first, so that each rename finds its target free.
    if (_keptFiles == 0) {
        // With nothing to keep, rotating means deleting; appendRecord then creates the file anew
        // by opening it.
        QFile current(_journalPath);
        if (!current.remove()) {
            *failure = current.errorString();
            return false;
        }
        return true;
    }
    QFile oldest(rotatedPath(_keptFiles));
    if (oldest.exists() && !oldest.remove()) {
        *failure = oldest.errorString();
        return false;
    }
    // Runs downwards because QFile::rename() does not overwrite. With 4 kept files, .4 is already
    // deleted, then .3 becomes .4, .2 becomes .3 and .1 becomes .2, which frees .1 for the
    // journal. Missing numbers are skipped.
    for (int index = _keptFiles - 1; index >= 1; --index) {
        QFile older(rotatedPath(index));
        if (older.exists() && !older.rename(rotatedPath(index + 1))) {
            *failure = older.errorString();
            return false;
        }
    }
    QFile current(_journalPath);
    if (!current.rename(rotatedPath(1))) {
        *failure = current.errorString();
        return false;
    }
    qCDebug(DroviFleetJournalFileLog) << "Journal rotated:" << _journalPath;
    return true;
}

bool DroviFleetJournalFile::appendRecord(const QJsonObject &record, const std::function<QJsonObject()> &completeRecord)
{
    _lastError.clear();
    _lastRecordStartedFile = false;

    if (!_choosePath()) {
        // The text a file without a name gives when it is opened.
        return _fail(QCoreApplication::translate("QFSFileEngine", "No file name specified"));
    }
    QFile file(_journalPath);
    // Reading is needed to inspect the last byte further down; Append puts the write at the end
    // wherever that read left the position.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return _fail(file.errorString());
    }

    qint64 sizeBefore = file.size();
    QByteArray body = lineFor(record);
    // With a limit of 1000, a file of 990 bytes still takes a line of 10 but rotates for one of
    // 20. An empty file never rotates, so a record larger than the limit is still written, alone
    // in its file.
    if ((sizeBefore > 0) && (sizeBefore + body.size() > _maximumFileBytes) && !file.isSequential()) {
        // Closed first, since some platforms refuse to rename or remove an open file.
        file.close();
        QString failure;
        if (!_rotate(&failure)) {
            return _fail(failure);
        }
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
            return _fail(file.errorString());
        }
        sizeBefore = file.size();
    }
    const bool startsFile = sizeBefore == 0;
    // Called only when the file is empty, so the caller pays for the complete form only then. Its
    // length is not checked against the limit again.
    if (startsFile && completeRecord) {
        body = lineFor(completeRecord());
    }
    QByteArray line;
    if (sizeBefore > 0 && !file.isSequential()) {
        char last = '\n';
        if (file.seek(sizeBefore - 1) && file.getChar(&last) && last != '\n') {
            // The file ends inside a line that an earlier write left unfinished: close it, so that
            // this record starts on a line of its own.
            qCWarning(DroviFleetJournalFileLog) << "Journal ends with an unfinished line:" << _journalPath;
            line.append('\n');
        }
    }
    line.append(body);

    // Cleared so that a value left by an earlier call is not taken for the cause of a short write.
    errno = 0;
    const qint64 written = file.write(line);
    const int writeErrno = errno;
    if (written == line.size() && file.flush()) {
        file.close();
        _lastRecordStartedFile = startsFile;
        // The run's journal exists from its first record on: the runs before are bounded then.
        if (!_retentionAppliedThisRun) {
            // Set once per object; later appends, even those that rotate, do not apply the bounds
            // again.
            _retentionAppliedThisRun = true;
            _applyRetention();
        }
        return true;
    }

    // A short write leaves no error on the file; the cause is in errno then.
    QString text = file.errorString();
    if (file.error() == QFileDevice::NoError && writeErrno != 0) {
        text = qt_error_string(writeErrno);
    }
    // Cut the partial line off, so that the next record does not continue it.
    if (file.size() != sizeBefore && !file.resize(sizeBefore)) {
        qCWarning(DroviFleetJournalFileLog) << "Unfinished record cannot be cut off:" << file.errorString();
    }
    file.close();
    return _fail(text);
}

QString DroviFleetJournalFile::writeSnapshot(int batchNumber, const QJsonObject &snapshot)
{
    _lastError.clear();

    const QString path = snapshotPath(batchNumber);
    if (path.isEmpty()) {
        return QString();
    }
    const QByteArray bytes = QJsonDocument(snapshot).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        _fail(file.errorString());
        return QString();
    }
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), so that the text describes the failed write itself.
        const QString text = file.errorString();
        file.cancelWriting();
        _fail(text);
        return QString();
    }
    if (!file.commit()) {
        _fail(file.errorString());
        return QString();
    }
    // A snapshot per batch: the folder is bounded again with each.
    _currentSnapshot = path;
    // _currentSnapshot must already name the new file, which is thereby spared; the previous
    // snapshot loses that protection.
    _applyRetention();
    return path;
}
