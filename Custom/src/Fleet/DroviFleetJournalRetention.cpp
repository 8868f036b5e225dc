/*
 * Keeps a journal folder within an age and a total size by deleting its oldest files.
 * journalFiles() picks out the files that isJournalFile() recognises and sorts them by
 * modification time; apply() then walks that list twice, first for age, then for size. Files named
 * in inUse are never deleted but do count towards the total.
 */
#include "DroviFleetJournalRetention.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <algorithm>

#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(DroviFleetJournalRetentionLog, "Drovi.Fleet.DroviFleetJournalRetention")

bool DroviFleetJournalRetention::isJournalFile(const QString &fileName)
{
    // A journal, one of its rotations, or one of its snapshots: the name always begins with the
    // journal's own name.
    static const QRegularExpression pattern(QStringLiteral("^fleet-operations-\\d{8}-\\d{6}-\\d{3}\\.jsonl"
                                                           "(\\.\\d+|\\.batch-\\d+-missions\\.json)?$"));
    // Anchored at both ends: a name ending in ".jsonl.2" matches, one ending in ".jsonl.bak" does
    // not and is left alone.
    return pattern.match(fileName).hasMatch();
}

QFileInfoList DroviFleetJournalRetention::journalFiles(const QString &folder)
{
    QFileInfoList files;
    // QDir with an empty path means the working directory, which must not be searched.
    if (folder.isEmpty()) {
        return files;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("fleet-operations-*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // The wildcard is only a coarse filter; the exact name decides. Symbolic links are neither
        // counted nor removed.
        if (isJournalFile(entry.fileName()) && !entry.isSymLink()) {
            files.append(entry);
        }
    }
    // Oldest first; files written in the same instant by name, which begins with the run's start.
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return (aTime != bTime) ? (aTime < bTime) : (a.fileName() < b.fileName());
    });
    return files;
}

DroviFleetJournalRetention::Outcome DroviFleetJournalRetention::apply(const QString &folder, const Limits &limits,
                                                                      const QSet<QString> &inUse, const QDateTime &now)
{
    Outcome outcome;
    const QFileInfoList files = journalFiles(folder);
    // Marks removals by index, so that the list keeps its order and positions through both passes.
    QList<bool> gone(files.size(), false);
    const auto remove = [&](qsizetype index) {
        const QFileInfo &file = files.at(index);
        QFile handle(file.absoluteFilePath());
        if (handle.remove()) {
            gone[index] = true;
            outcome.removed.append(file.absoluteFilePath());
            qCDebug(DroviFleetJournalRetentionLog) << "Removed" << file.absoluteFilePath();
        } else {
            outcome.failures.append(QStringLiteral("%1: %2").arg(file.absoluteFilePath(), handle.errorString()));
            qCWarning(DroviFleetJournalRetentionLog) << "Cannot remove" << file.absoluteFilePath() << handle.errorString();
        }
    };
    const auto removable = [&](qsizetype index) { return !gone.at(index) && !inUse.contains(files.at(index).absoluteFilePath()); };

    if (limits.maximumAgeMs > 0) {
        const QDateTime oldest = now.toUTC().addMSecs(-limits.maximumAgeMs);
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Strictly older: a file exactly at the limit stays.
            if (removable(i) && (files.at(i).lastModified() < oldest)) {
                remove(i);
            }
        }
    }
    qint64 total = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        total += gone.at(i) ? 0 : files.at(i).size();
    }
    if (limits.maximumBytes > 0) {
        // Files of 40, 30 and 50 bytes with a limit of 90 total 120; removing the first leaves 80
        // and the loop ends. The total can stay above the limit when the remaining files are in
        // use or cannot be removed.
        for (qsizetype i = 0; (i < files.size()) && (total > limits.maximumBytes); ++i) {
            if (removable(i)) {
                remove(i);
                // A failed removal subtracts nothing, so the next file in line is tried instead.
                total -= gone.at(i) ? files.at(i).size() : 0;
            }
        }
    }
    outcome.keptBytes = total;
    return outcome;
}
