/*
 * Names the parts of a split recording and adds up their sizes on disk, both through the same
 * naming rule.
 */
#include "RecordingParts.h"

#include <QtCore/QFileInfo>

QString recordingPartPath(const QString &path, int part)
{
    if (part <= 1) {
        return path;
    }
    const QString suffix = QStringLiteral("_part%1").arg(part);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // With neither a dot nor a separator both are -1, so "clip" becomes "clip_part2".
    if (dot > separator) {
        return path.left(dot) + suffix + path.mid(dot);
    }
    return path + suffix;
}

qint64 recordingTotalBytes(const QString &firstPath, int partCount)
{
    qint64 total = 0;
    for (int part = 1; part <= partCount; ++part) {
        const QFileInfo info(recordingPartPath(firstPath, part));
        if (info.exists()) {
            total += info.size();
        }
    }
    return total;
}
