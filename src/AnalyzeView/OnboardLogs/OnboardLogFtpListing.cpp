/*
 * Turns raw directory entries, "F" or "D" followed by tab-separated fields, into log files and
 * sub-folder names. Both functions are stateless and drop an entry they cannot use without
 * reporting it. A file's time comes from its listing field if that is usable, otherwise from the
 * folder and file names, and stays invalid if neither gives one.
 */
#include "OnboardLogFtpListing.h"

#include "OnboardLogFileNames.h"

#include <QtCore/QLoggingCategory>

namespace OnboardLogFtpListing {

QList<LogFile> logFiles(const QStringList &dirList, const QString &rootPath, const QString &folder)
{
    // A folder name in another form gives an invalid date, which switches off the fallback below.
    const QDate date = folder.isEmpty() ? QDate() : QDate::fromString(folder, QStringLiteral("yyyy-MM-dd"));
    QList<LogFile> files;
    for (const QString &item : dirList) {
        if (!item.startsWith(QLatin1Char('F')) || !item.contains(QLatin1Char('\t'))) {
            continue;
        }
        const QStringList fields = item.mid(1).split(QLatin1Char('\t'));
        LogFile file;
        file.name = fields.at(0);
        if (!file.name.endsWith(QLatin1String(".ulg"), Qt::CaseInsensitive) && !file.name.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
            continue;
        }
        // The name becomes part of a local path: names that could leave the chosen folder or that
        // no file system takes are refused.
        if (!OnboardLogFileNames::isSafeRemoteName(file.name)) {
            continue;
        }
        bool ok = false;
        // A missing field reads as empty text and fails the conversion, as does a size above
        // 4294967295; the entry is then skipped.
        file.size = fields.value(1).toUInt(&ok);
        if (!ok) {
            continue;
        }
        bool timeOk = false;
        const qint64 seconds = fields.value(2).toLongLong(&timeOk);
        if (timeOk && (seconds > 0) && (seconds < 253402300800LL)) {  // before the year 10000
            file.time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
        // Folder "2024-03-05" with "14_07_30.ulg" gives 14:07:30 UTC that day; "log7.ulg" gives
        // midnight.
        if (!file.time.isValid() && date.isValid()) {
            const QString base = file.name.left(file.name.lastIndexOf(QLatin1Char('.')));
            const QTime clock = QTime::fromString(base, QStringLiteral("HH_mm_ss"));
            file.time = QDateTime(date, clock.isValid() ? clock : QTime(0, 0), Qt::UTC);
        }
        file.path = folder.isEmpty() ? QString(rootPath + QLatin1Char('/') + file.name)
                                     : QString(rootPath + QLatin1Char('/') + folder + QLatin1Char('/') + file.name);
        files.append(file);
    }
    return files;
}

QStringList folders(const QStringList &dirList, bool untimed)
{
    QStringList names;
    for (const QString &item : dirList) {
        if (!item.startsWith(QLatin1Char('D'))) {
            continue;
        }
        QString name = item.mid(1);
        // With untimed set, a tab stays in the name and the check below then refuses it.
        if (!untimed) {
            name = name.section(QLatin1Char('\t'), 0, 0);
        }
        if (OnboardLogFileNames::isSafeRemoteName(name)) {
            names.append(name);
        }
    }
    // For "yyyy-MM-dd" names this order is also chronological.
    names.sort(Qt::CaseSensitive);
    return names;
}

} // namespace OnboardLogFtpListing
