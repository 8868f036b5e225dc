#pragma once

// The fleet operation journal's files kept within bounds across program runs. Every run writes a
// journal of its own ("fleet-operations-<time>.jsonl", its rotated ".1" … files) and a mission
// snapshot per batch beside it ("<journal>.batch-<n>-missions.json"); nothing else would ever
// remove them. Applying the bounds removes, oldest first (by the time each file was last
// written), every journal file older than the maximum age, then more of them while the journal
// files together are larger than the maximum size. The files in use (the current journal and the
// current batch's snapshot) are never removed, even when they alone are over the bounds. Other
// files of the folder (the telemetry logs, say) are neither counted nor touched.

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

class DroviFleetJournalRetention
{
public:
    struct Limits
    {
        qint64 maximumAgeMs = 0;  ///< files last written longer ago are removed; 0 or less: no age bound
        qint64 maximumBytes = 0;  ///< the journal files together; 0 or less: no size bound
    };
    struct Outcome
    {
        QStringList removed;      ///< paths of the removed files, oldest first
        qint64 keptBytes = 0;     ///< the journal files' size afterwards
        QStringList failures;     ///< "<path>: <error>" for each file that could not be removed
    };

    /// The journal's files in `folder` (journals, their rotations and snapshots), oldest first.
    static QFileInfoList journalFiles(const QString &folder);
    /// Whether `fileName` (no folder) is one of the journal's files.
    static bool isJournalFile(const QString &fileName);

    /// Removes what falls outside `limits` as of `now`, never a file whose absolute path is in `inUse`.
    static Outcome apply(const QString &folder, const Limits &limits, const QSet<QString> &inUse, const QDateTime &now);
};
