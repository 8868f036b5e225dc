#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

/// Names of downloaded onboard log files and the checks on names that come from the vehicle.
namespace OnboardLogFileNames {

/// Suffix of a file being downloaded; it is renamed to its final name when complete.
inline QString partialSuffix()
{
    return QStringLiteral(".part");
}

/// "log_<id>_<date><extension>": the date as local "yyyy-M-d-hh-mm-ss", or "UnknownDate" for a
/// time that is unknown or before 2010.
QString messageLogFileName(uint id, const QDateTime &time, const QString &extension);

/// `name` itself when neither it nor its partial file exists in `folder` (which ends with a
/// separator); otherwise base_1.ext, base_2.ext, ... (split at the last dot; a leading dot or no
/// dot leaves the extension empty).
QString uniqueFileName(const QString &folder, const QString &name);

/// True for a vehicle-supplied file name that can be used as a local file name: not empty, not
/// "." or "..", and without "/", "\", ":" or control characters.
bool isSafeRemoteName(const QString &name);

} // namespace OnboardLogFileNames
