#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

/// Reading of the vehicle's log folder listing (MAVLink FTP): the log files of one listing with
/// their sizes and times, and the sub-folders to list next. Names that cannot be used as local
/// file names are left out.
namespace OnboardLogFtpListing {

struct LogFile {
    QString name;
    QString path;   ///< full path on the vehicle
    uint size = 0;
    QDateTime time; ///< invalid when unknown
};

/// The ".ulg" and ".bin" files (any case) of the listing of rootPath, or of its sub-folder `folder`
/// ("yyyy-MM-dd" folders date their files, a name "HH_mm_ss.ext" gives the time of day).
QList<LogFile> logFiles(const QStringList &dirList, const QString &rootPath, const QString &folder);

/// The sub-folders of a listing; with `untimed` false the fields after the name are dropped.
QStringList folders(const QStringList &dirList, bool untimed);

} // namespace OnboardLogFtpListing
