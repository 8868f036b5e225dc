/*
 * Builds local names for downloaded logs and vets names sent by the vehicle. The functions share
 * no state; the free-name search looks at the disk at the moment of the call and reserves nothing,
 * so the file must be created before another name is asked for.
 */
#include "OnboardLogFileNames.h"

#include <QtCore/QFile>

namespace OnboardLogFileNames {

QString messageLogFileName(uint id, const QDateTime &time, const QString &extension)
{
    const QDateTime local = time.toLocalTime();
    // The year is tested after conversion to local time, so the 2010 limit follows the local
    // calendar.
    const QString datePart = (!time.isValid() || (local.date().year() < 2010)) ? QStringLiteral("UnknownDate")
                                                                               : local.toString(QStringLiteral("yyyy-M-d-hh-mm-ss"));
    return QStringLiteral("log_%1_%2%3").arg(id).arg(datePart, extension);
}

QString uniqueFileName(const QString &folder, const QString &name)
{
    // A running download exists under its partial name alone, so both names are tested.
    const auto taken = [&folder](const QString &candidate) {
        return QFile::exists(folder + candidate) || QFile::exists(folder + candidate + partialSuffix());
    };
    if (!taken(name)) {
        return name;
    }
    // "a.b.ulg" becomes "a.b_1.ulg"; ".ulg" becomes ".ulg_1".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = (dot > 0) ? name.left(dot) : name;
    const QString extension = (dot > 0) ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n) + extension;
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

bool isSafeRemoteName(const QString &name)
{
    if (name.isEmpty() || (name == QLatin1String(".")) || (name == QLatin1String(".."))) {
        return false;
    }
    for (const QChar c : name) {
        if ((c == QLatin1Char('/')) || (c == QLatin1Char('\\')) || (c == QLatin1Char(':')) || (c.unicode() < 0x20) || (c.unicode() == 0x7F)) {
            return false;
        }
    }
    return true;
}

} // namespace OnboardLogFileNames
