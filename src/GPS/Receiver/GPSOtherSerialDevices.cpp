/*
 * Builds the list by scanning two directories: numeric entries under pts, then symbolic links in
 * the root, each kept only if it leads to a character device. contains() repeats the whole scan,
 * so its answer follows the file system at that moment.
 */
#include "GPSOtherSerialDevices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace {

QString otherText(const char *text)
{
    return QCoreApplication::translate("GPSOtherSerialDevices", text);
}

bool isCharacterDevice(const QString &path)
{
    struct stat status {};
    return (::stat(QFile::encodeName(path).constData(), &status) == 0) && S_ISCHR(status.st_mode);
}

bool isTerminalTarget(const QString &target)
{
    const QString name = QFileInfo(target).fileName();
    return target.startsWith(QStringLiteral("/dev/pts/")) || name.startsWith(QStringLiteral("tty"));
}

} // namespace

QList<GPSSerialPortEntry> GPSOtherSerialDevices::list(const QString &deviceRoot)
{
    QList<GPSSerialPortEntry> entries;
    const QDir pts(deviceRoot + QStringLiteral("/pts"));
    // QDir::System is needed here, as Qt leaves device nodes out of a plain file listing.
    for (const QString &name : pts.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        (void) name.toUInt(&numeric);
        const QString path = pts.filePath(name);
        // A name such as ptmx fails toUInt() and is left out.
        if (numeric && isCharacterDevice(path)) {
            entries.append({path, otherText("%1 – pseudo-terminal").arg(path)});
        }
    }
    const QDir root(deviceRoot);
    for (const QFileInfo &link : root.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (!link.isSymLink()) {
            continue;
        }
        // canonicalFilePath() follows the whole chain of links and is empty for a dangling one.
        // The entry still stores the link's own path, not the target's.
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && isTerminalTarget(target) && isCharacterDevice(target)) {
            entries.append({link.filePath(), otherText("%1 – link to %2").arg(link.filePath(), target)});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const GPSSerialPortEntry &a, const GPSSerialPortEntry &b) { return a.value < b.value; });
    return entries;
}

bool GPSOtherSerialDevices::contains(const QString &device, const QString &deviceRoot)
{
    const QList<GPSSerialPortEntry> entries = list(deviceRoot);
    return std::any_of(entries.cbegin(), entries.cend(), [&device](const GPSSerialPortEntry &entry) { return entry.value == device; });
}
