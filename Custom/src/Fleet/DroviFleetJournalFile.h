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
// Errors are returned (false or an empty path) with their text in lastError(); nothing is thrown.

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>

class DroviFleetJournalFile
{
public:
    /// The folder the journal file is created in; empty when there is none.
    using FolderSource = std::function<QString()>;
    /// The current time; converted to UTC for the file name.
    using Clock = std::function<QDateTime()>;

    /// The journal in the "Telemetry" folder of the save path, named by the system clock.
    DroviFleetJournalFile();
    DroviFleetJournalFile(FolderSource folder, Clock clock);

    /// Appends `record` as one line. The first call chooses the journal path; while no folder can
    /// be used the path stays empty and every call tries again. Returns false with lastError() set
    /// when no line could be appended; the file then holds no part of the record.
    bool appendRecord(const QJsonObject &record);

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
    bool _fail(const QString &platformText);

    FolderSource _folder;
    Clock _clock;
    QString _journalPath;
    QString _lastError;
};
