/*
 * Answers questions about paths, writes and hashes files, checks free space and turns sizes into
 * text. Paths and URLs are told apart by their text alone: a resource prefix or a URL scheme
 * decides, and anything else is a plain path. Failures come back as false, -1 or an empty string
 * rather than as exceptions, so callers have to test the result. The free-space check is the
 * exception, as it lets the caller go on when the space is unknown.
 */
#include "MOXFileHelper.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryFile>

MOX_LOGGING_CATEGORY(MOXFileHelperLog, "Utilities.MOXFileHelper")

namespace MOXFileHelper {

bool isQtResource(const QString &path)
{
    return path.startsWith(QLatin1String(":/"))
        || path.startsWith(QLatin1String("qrc:/"), Qt::CaseInsensitive);
}

bool exists(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    // QFileInfo does not understand "qrc:/" URLs, so resources are answered before it is asked.
    if (isQtResource(path)) {
        return true;
    }
    return QFileInfo::exists(path);
}

QString joinPath(const QString &directory, const QString &name)
{
    if (directory.isEmpty()) {
        return name;
    }
    if (directory.endsWith(QLatin1Char('/'))) {
        return directory + name;
    }
    return directory + QLatin1Char('/') + name;
}

bool ensureDirectoryExists(const QString &directoryPath)
{
    if (directoryPath.isEmpty()) {
        return false;
    }
    const QDir dir(directoryPath);
    if (dir.exists()) {
        return true;
    }
    // "." is relative to dir, so this creates dir itself. It also succeeds when the directory has
    // appeared since the test above, and fails when a regular file has that name.
    return dir.mkpath(QStringLiteral("."));
}

bool ensureParentExists(const QString &filePath)
{
    return ensureDirectoryExists(QFileInfo(filePath).absolutePath());
}

bool atomicWrite(const QString &filePath, const QByteArray &data, QString *errorString)
{
    // Lets a failing branch set the reason and return false in one statement. errorString may be
    // null, and it is left alone on success.
    const auto fail = [errorString](const QString &reason) {
        if (errorString) {
            *errorString = reason;
        }
        return false;
    };
    if (filePath.isEmpty()) {
        qCWarning(MOXFileHelperLog) << "atomicWrite: file path is empty";
        return fail(QStringLiteral("No file name"));
    }
    if (!ensureParentExists(filePath)) {
        qCWarning(MOXFileHelperLog) << "atomicWrite: failed to create parent directory for:" << filePath;
        return fail(QStringLiteral("Cannot create the folder %1").arg(QFileInfo(filePath).absolutePath()));
    }

    const QFileInfo target(filePath);
    // A directory lands here too; opening it for writing fails, so it is reported as an error.
    if (target.exists() && !target.isFile()) {
        // A device or pipe (also behind a link) is written in place: a save file would put a
        // regular file in its stead.
        QFile device(filePath);
        if (!device.open(QIODevice::WriteOnly)) {
            qCWarning(MOXFileHelperLog) << "atomicWrite: failed to open:" << filePath << "-" << device.errorString();
            return fail(device.errorString());
        }
        // The count catches a short write, and flush brings out errors that Qt's buffer would
        // still hide.
        const bool written = (device.write(data) == data.size()) && device.flush();
        const QString error = device.errorString();
        device.close();
        if (!written || (device.error() != QFileDevice::NoError)) {
            qCWarning(MOXFileHelperLog) << "atomicWrite: write failed:" << filePath << "-" << error;
            return fail(error);
        }
        return true;
    }

    // The bytes go to a temporary file first, and commit() renames it over the target, so a return
    // before that leaves the target as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(MOXFileHelperLog) << "atomicWrite: failed to open:" << filePath << "-" << file.errorString();
        return fail(file.errorString());
    }
    if (file.write(data) != data.size()) {
        qCWarning(MOXFileHelperLog) << "atomicWrite: write failed:" << file.errorString();
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit()) {
        qCWarning(MOXFileHelperLog) << "atomicWrite: commit failed:" << file.errorString();
        return fail(file.errorString());
    }
    return true;
}

qint64 availableDiskSpace(const QString &path)
{
    QStorageInfo storage(path);
    if (!storage.isValid()) {
        // A file that does not exist yet has no volume to report, so its directory is asked
        // instead. This goes up one level only: if that directory is missing too, the result is
        // -1.
        storage.setPath(QFileInfo(path).absolutePath());
    }
    if (!storage.isValid()) {
        qCDebug(MOXFileHelperLog) << "availableDiskSpace: cannot determine storage for:" << path;
        return -1;
    }
    return storage.bytesAvailable();
}

bool hasSufficientDiskSpace(const QString &path, qint64 requiredBytes, double marginFactor)
{
    if (requiredBytes <= 0) {
        return true;
    }
    const qint64 available = path.isEmpty() ? -1 : availableDiskSpace(path);
    if (available < 0) {
        qCDebug(MOXFileHelperLog) << "hasSufficientDiskSpace: cannot determine disk space, proceeding anyway";
        return true;
    }
    // With 1000 bytes and a factor of 1.5, 1500 bytes must be free, and the warning below gives
    // the margin as 50 %.
    const auto needed = static_cast<qint64>(static_cast<double>(requiredBytes) * marginFactor);
    if (available >= needed) {
        return true;
    }
    const int percent = static_cast<int>((marginFactor - 1.0) * 100.0);
    qCWarning(MOXFileHelperLog) << "Insufficient disk space:" << "required" << needed << "bytes" << "("
                                << requiredBytes << "+" << percent << "% margin)" << "available" << available
                                << "bytes";
    return false;
}

QString toLocalPath(const QUrl &url)
{
    if (!url.isValid()) {
        return url.path(QUrl::FullyDecoded);
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        return url.toLocalFile();
    }
    if (scheme == QLatin1String("qrc")) {
        QString path = url.path(QUrl::FullyDecoded);
        // "qrc:/a/b" has the path "/a/b" and becomes ":/a/b". "qrc:a" has no leading slash and
        // gets one first, or mid(1) would cut off the "a".
        if (!path.startsWith(QLatin1Char('/'))) {
            path.prepend(QLatin1Char('/'));
        }
        return QLatin1String(":/") + path.mid(1);
    }
    if (scheme.isEmpty()) {
        return url.path(QUrl::FullyDecoded);
    }
    qCDebug(MOXFileHelperLog) << "toLocalPath: URL scheme not supported for local access:" << scheme;
    return url.toString();
}

QString resolveLocalPath(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty() || pathOrUrl.startsWith(QLatin1String(":/"))) {
        return pathOrUrl;
    }
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        return toLocalPath(url);
    }
    // Plain text is returned as it is and not as the path of the parsed URL: there "log#1.txt"
    // would lose its fragment and become "log".
    return pathOrUrl;
}

bool isLocalPath(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty()) {
        return false;
    }
    if (isQtResource(pathOrUrl)) {
        return true;
    }
    // Nothing is looked up on disk: "maps/a.bin" gives true even if there is no such file, and an
    // http URL gives false.
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
    }
    return true;
}

QString computeFileHash(const QString &filePath)
{
    if (filePath.isEmpty()) {
        qCWarning(MOXFileHelperLog) << "computeFileHash: empty file path";
        return QString();
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(MOXFileHelperLog) << "computeFileHash: failed to open file:" << filePath << "-" << file.errorString();
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device in pieces up to its end, so a large file need not fit in memory. An
    // empty file still has a 64-character hash, so an empty result always means failure.
    if (!hash.addData(&file)) {
        qCWarning(MOXFileHelperLog) << "computeFileHash: failed to read file:" << filePath;
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString uniqueTempPath(const QString &templateName)
{
    QString name = templateName.isEmpty() ? QString::fromLatin1(kDefaultTempTemplate) : templateName;
    if (!name.contains(QLatin1String("XXXXXX"))) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "shot.png" becomes "shot_XXXXXX.png" and keeps its suffix. "log" has no dot and ".cfg"
        // has its only dot at index 0, so both get the mark at the end.
        if (dot > 0) {
            name.insert(dot, QLatin1String("_XXXXXX"));
        } else {
            name.append(QLatin1String("_XXXXXX"));
        }
    }
    const QString pattern = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + name;

    // The file is made with O_EXCL and kept: the name stays ours until the caller opens it.
    QTemporaryFile file(pattern);
    // Otherwise the destructor would delete the file on return. Removing it is thus up to the
    // caller.
    file.setAutoRemove(false);
    if (!file.open()) {
        qCWarning(MOXFileHelperLog) << "uniqueTempPath: failed to create temp file";
        return QString();
    }
    const QString path = file.fileName();
    file.close();
    return path;
}

} // namespace MOXFileHelper

// The unit is chosen from the exact value and rounding comes after: 1536 gives 1.5 KB, while
// 1048575 is still below the MB limit and is shown as 1024.0 KB. TB is the last unit, so larger
// values only get more digits.
QString formatByteSize(quint64 bytes)
{
    const QLocale locale;
    const double value = static_cast<double>(bytes);
    constexpr double kKiB = 1024.0;
    if (value < kKiB) {
        return locale.toString(bytes) + QLatin1String("B");
    }
    if (value < kKiB * kKiB) {
        return locale.toString(value / kKiB, 'f', 1) + QLatin1String("KB");
    }
    if (value < kKiB * kKiB * kKiB) {
        return locale.toString(value / (kKiB * kKiB), 'f', 1) + QLatin1String("MB");
    }
    if (value < kKiB * kKiB * kKiB * kKiB) {
        return locale.toString(value / (kKiB * kKiB * kKiB), 'f', 1) + QLatin1String("GB");
    }
    return locale.toString(value / (kKiB * kKiB * kKiB * kKiB), 'f', 1) + QLatin1String("TB");
}

// The input already counts megabytes: 1536 gives 1.5 GB, and 1572864, which is 1.5 * 1024 * 1024,
// gives 1.50 TB.
QString formatMegabyteSize(quint64 megabytes)
{
    const QLocale locale;
    const double value = static_cast<double>(megabytes);
    if (value < 1024.0) {
        return locale.toString(value, 'f', 0) + QLatin1String(" MB");
    }
    if (value < 1024.0 * 1024.0) {
        return locale.toString(value / 1024.0, 'f', 1) + QLatin1String(" GB");
    }
    return locale.toString(value / (1024.0 * 1024.0), 'f', 2) + QLatin1String(" TB");
}
