/*
 * Creates the folder, tries up to ten names until one opens as a new file, then writes the lines
 * in one piece and removes the file again if that fails.
 */
#include "GeoMapCaptureFile.h"

#include "AppSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

constexpr int kNameAttempts = 10;

} // namespace

QString GeoMapCaptureFile::defaultFolder()
{
    return AppSettings::savePathSubdirectory(QStringLiteral("Logs"));
}

QString GeoMapCaptureFile::fileNameFor(const QDateTime &localTime, int attempt)
{
    const QString stamp = localTime.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Attempt 0 has no number and attempt 1 gives "-2", so ten attempts end at "-10".
    if (attempt <= 0) {
        return QStringLiteral("mox-geomap-capture-%1.csv").arg(stamp);
    }
    return QStringLiteral("mox-geomap-capture-%1-%2.csv").arg(stamp).arg(attempt + 1);
}

GeoMapCaptureFile::Result GeoMapCaptureFile::write(const QString &folder, const QDateTime &localTime,
                                                   const QStringList &lines)
{
    Result result;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        result.path = folder;
        result.failure = CannotOpen;
        return result;
    }
    const QDir dir(folder);
    QFile file;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        file.setFileName(dir.filePath(fileNameFor(localTime, attempt)));
        // NewOnly makes the open fail on an existing file, which sends the loop to the next name.
        if (file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly)) {
            break;
        }
    }
    result.path = file.fileName();
    if (!file.isOpen()) {
        result.failure = CannotOpen;
        return result;
    }
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // The flush brings out errors that buffering would hide. After a failure the partial file is
    // removed, though result.path still names it.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        file.remove();
        result.failure = WriteFailed;
    }
    return result;
}
