#pragma once

// The files of the fleet operation journal: one JSON Lines file per program run in the telemetry
// folder, and one mission snapshot file per batch beside it.
//
// Every record is a single compact JSON object followed by one line feed, appended with its own
// open, write, flush and close. A record never ends up glued to the remains of an earlier one: a
// write that fails part-way is cut back to the size the file had before it, and a file that does
// not end with a line feed (a write cut short by a crash, or a cut-back that failed) gets one
// before the next record.
//
// The journal is bounded: once a record would take the file past maximumFileBytes(), the file is
// rotated (it becomes "<journal>.1", an older "<journal>.1" becomes ".2" and so on, the oldest
// beyond keptFiles() is deleted) and the record starts a new file under the journal's own name.
// A record that starts a file is written in its complete form (see appendRecord), so that every
// file can be read on its own.
//
// Across runs the journal's folder is bounded by age and total size (DroviFleetJournalRetention):
// the bounds are applied when a run's journal file is created and after every snapshot saved.
//
// Errors are returned (false or an empty path) with their text in lastError(); nothing is thrown.

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>

#include "DroviFleetJournalRetention.h"

class DroviFleetJournalFile
{
public:
    /// The folder the journal file is created in; empty when there is none.
    using FolderSource = std::function<QString()>;
    /// The current time; converted to UTC for the file name.
    using Clock = std::function<QDateTime()>;

    /// The bounds of the journal's folder, read when they are applied.
    using RetentionSource = std::function<DroviFleetJournalRetention::Limits()>;

    /// The journal in the "Telemetry" folder of the save path, named by the system clock, its
    /// folder bounded by the "Drovi" settings' fleetJournalMaximumAge and fleetJournalMaximumSize.
    DroviFleetJournalFile();
    /// No bounds across runs unless setRetention() gives them.
    DroviFleetJournalFile(FolderSource folder, Clock clock);

    void setRetention(RetentionSource retention) { _retention = std::move(retention); }
    /// What the last application of the bounds removed and kept.
    const DroviFleetJournalRetention::Outcome &lastRetention() const { return _lastRetention; }

    /// Appends `record` as one line. The first call chooses the journal path; while no folder can
    /// be used the path stays empty and every call tries again. Returns false with lastError() set
    /// when no line could be appended; the file then holds no part of the record.
    /// When the record starts a file (the first of the journal, or the first after a rotation) and
    /// `completeRecord` is given, the record it makes is written instead; lastRecordStartedFile()
    /// then tells so.
    bool appendRecord(const QJsonObject &record, const std::function<QJsonObject()> &completeRecord = {});
    bool lastRecordStartedFile() const { return _lastRecordStartedFile; }

    static constexpr qint64 kDefaultMaximumFileBytes = 8 * 1024 * 1024;
    static constexpr int kDefaultKeptFiles = 4;
    /// The size a file may reach before the journal rotates, and how many rotated files are kept
    /// beside the current one (0: none).
    void setLimits(qint64 maximumFileBytes, int keptFiles);
    qint64 maximumFileBytes() const { return _maximumFileBytes; }
    int keptFiles() const { return _keptFiles; }
    /// The path of rotated file `index` (1: the newest).
    QString rotatedPath(int index) const;

    /// Saves `snapshot`, indented, as the mission snapshot of batch `batchNumber` beside the journal
    /// (atomically: the old file, if any, stays until the new one is complete). Returns the path of
    /// the saved file. Returns an empty path when no journal path was chosen yet (lastError() empty:
    /// there is nothing to write beside) or when the save failed (lastError() set).
    QString writeSnapshot(int batchNumber, const QJsonObject &snapshot);

    /// Full path of the journal file; empty until the first record chose it. Fixed from then on.
    QString journalPath() const { return _journalPath; }
    /// The snapshot path of batch `batchNumber`; empty while journalPath() is.
    QString snapshotPath(int batchNumber) const;

    /// The translated failure text of the last call ("Operation log cannot be written: …"); empty
    /// when the last call succeeded or had nothing to write.
    QString lastError() const { return _lastError; }

    /// The journal line of `record`: the compact JSON form, keys in ascending order, and one line
    /// feed. The Unicode line and paragraph separators and the next-line character, which the JSON
    /// writer leaves as they are, are escaped, so that no reader that breaks lines on them splits
    /// a record.
    static QByteArray lineFor(const QJsonObject &record);

    /// "fleet-operations-yyyyMMdd-hhmmss-zzz.jsonl" for `time` in UTC.
    static QString fileNameFor(const QDateTime &time);

private:
    bool _choosePath();
    /// Moves the current file to ".1" and the older ones up by one; false with the failure text.
    bool _rotate(QString *failure);
    bool _fail(const QString &platformText);
    /// Applies the folder's bounds; the journal and the current snapshot are in use.
    void _applyRetention();

    FolderSource _folder;
    Clock _clock;
    QString _journalPath;
    QString _lastError;
    qint64 _maximumFileBytes = kDefaultMaximumFileBytes;
    int _keptFiles = kDefaultKeptFiles;
    bool _lastRecordStartedFile = false;
    RetentionSource _retention;
    DroviFleetJournalRetention::Outcome _lastRetention;
    /// The last snapshot saved: in use until the next one.
    QString _currentSnapshot;
    bool _retentionAppliedThisRun = false;
};
