/*
 * Checks inputs, picks the route by format and hands the real work to MOXlibarchive or, for
 * reading a compressed file, to MOXDecompressDevice. The file-based operations that write or list
 * go through validateFile, directly or by way of validateArchiveFile, which resets the calling
 * thread's error state and settles an Auto format before any data is touched. Failures are then
 * recorded in that state, while readFile reports through its own string argument. Callers should
 * read lastError() on the same thread, before another operation resets it.
 */
#include "MOXCompression.h"
#include "MOXDecompressDevice.h"
#include "MOXFileHelper.h"
#include "MOXlibarchive.h"

#include <QtCore/QCollator>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

MOX_LOGGING_CATEGORY(MOXCompressionLog, "Utilities.MOXCompression")

namespace MOXCompressionDetail {

// Code and text belong together; setError replaces both, so a text never outlives the code it
// explains.
struct ThreadErrorState
{
    MOXCompression::Error error = MOXCompression::None;
    QString text;
};

ThreadErrorState &threadErrorState()
{
    // Each thread gets its own instance on first use, so no lock is needed. The returned reference
    // must not be handed to another thread or kept beyond the life of this one.
    thread_local ThreadErrorState state;
    return state;
}

void setError(MOXCompression::Error error, const QString &text)
{
    ThreadErrorState &state = threadErrorState();
    state.error = error;
    state.text = text;
}

QString trObject(const char *text)
{
    // The lookup uses the context "QObject", so a translation has to be filed under that name to
    // be found; without one the English source text comes back.
    return QCoreApplication::translate("QObject", text);
}

} // namespace MOXCompressionDetail

namespace MOXCompression {

QString errorString(Error error)
{
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added code that lacks a text. The return after the switch covers numbers outside the enum.
    switch (error) {
    case None: return QStringLiteral("No error");
    case FileNotFound: return QStringLiteral("File not found");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case CorruptArchive: return QStringLiteral("Invalid or corrupt archive");
    case UnsupportedFormat: return QStringLiteral("Unsupported format");
    case SizeLimitExceeded: return QStringLiteral("Size limit exceeded");
    case Cancelled: return QStringLiteral("Operation cancelled");
    case FileNotInArchive: return QStringLiteral("File not found in archive");
    case IOError: return QStringLiteral("I/O error");
    case InternalError: return QStringLiteral("Internal error");
    }
    return QStringLiteral("Unknown error");
}

Error lastError()
{
    // Work done on another thread leaves its error there; a caller here would see only what this
    // thread recorded last.
    return MOXCompressionDetail::threadErrorState().error;
}

QString lastErrorString()
{
    return MOXCompressionDetail::threadErrorState().text;
}

bool validateFile(const QString &filePath, Format &format)
{
    // Cleared first, so that after a success lastError() does not show a failure from an earlier
    // call.
    MOXCompressionDetail::setError(None, QString());
    // isFile() is false for a directory, which therefore ends as FileNotFound. Resource paths skip
    // this check.
    if (!MOXFileHelper::isQtResource(filePath) && !QFileInfo(filePath).isFile()) {
        qCWarning(MOXCompressionLog) << "File does not exist:" << filePath;
        MOXCompressionDetail::setError(FileNotFound, QStringLiteral("File does not exist: ") + filePath);
        return false;
    }
    // A format given by the caller is taken as it is, without looking at the content. Auto is
    // replaced in the caller's variable, and it remains Auto when detection fails.
    if (format != Auto) {
        return true;
    }
    format = detectFormat(filePath);
    if (format == Auto) {
        qCWarning(MOXCompressionLog) << "Could not detect format for:" << filePath;
        MOXCompressionDetail::setError(UnsupportedFormat, QStringLiteral("Could not detect format: ") + filePath);
        return false;
    }
    return true;
}

bool validateArchiveFile(const QString &filePath, Format &format)
{
    if (!validateFile(filePath, format)) {
        return false;
    }
    // The format has already been written back at this point, so a caller can find a detected
    // compression format in its variable although the result is false.
    if (!isArchiveFormat(format)) {
        qCWarning(MOXCompressionLog) << "Not an archive format:" << formatName(format);
        MOXCompressionDetail::setError(UnsupportedFormat, formatName(format) + QStringLiteral(" is not an archive format"));
        return false;
    }
    return true;
}

bool decompressFile(const QString &inputPath, const QString &outputPath, const ProgressCallback &progress,
                    qint64 maxBytes)
{
    Format format = Auto;
    if (!validateFile(inputPath, format)) {
        return false;
    }
    QString output = outputPath;
    if (output.isEmpty()) {
        const QString extension = formatExtension(format);
        // The suffix match ignores case: with the extension .gz, data/Log.GZ has 11 characters,
        // loses 3 and becomes data/Log. A name without the suffix gets .decompressed appended,
        // which keeps the output from being the input file itself.
        if (!extension.isEmpty() && inputPath.endsWith(extension, Qt::CaseInsensitive)) {
            output = inputPath.left(inputPath.size() - extension.size());
        } else {
            output = inputPath + QLatin1String(".decompressed");
        }
    }
    qCDebug(MOXCompressionLog) << "Decompressing" << inputPath << "to" << output << "using" << formatName(format);

    if (isArchiveFormat(format)) {
        qCWarning(MOXCompressionLog) << formatName(format) << "is an archive format; use extractArchive() instead";
        // Here output is used as a directory, not a file. The detected format is passed on, so
        // extractArchive checks the path again but does not detect a second time.
        return extractArchive(inputPath, output, format, progress, maxBytes);
    }
    if (!MOXlibarchive::decompressSingleFile(inputPath, output, progress, maxBytes)) {
        // Whatever stopped the work, be it damaged data, the size limit or the progress callback,
        // the code that callers see is IOError.
        MOXCompressionDetail::setError(IOError, QStringLiteral("Decompression failed: ") + inputPath);
        return false;
    }
    return true;
}

// Gives three answers: the input path when there is nothing to decompress, the path of the new
// copy, or an empty string on failure. Archives belong to the first case. A caller that deletes
// temporary copies must compare the result with the input path first, or it could delete the
// source.
QString decompressIfNeeded(const QString &filePath, const QString &outputPath, qint64 maxBytes)
{
    const Format format = detectFormat(filePath);
    if (!isCompressionFormat(format)) {
        return filePath;
    }
    // Worked out here and not left to decompressFile, whose bool result would not tell which path
    // it chose.
    const QString output = outputPath.isEmpty() ? strippedOutputPath(filePath) : outputPath;
    if (!decompressFile(filePath, output, ProgressCallback(), maxBytes)) {
        qCWarning(MOXCompressionLog) << "Decompression failed:" << filePath;
        return QString();
    }
    return output;
}

QByteArray decompressData(const QByteArray &data, qint64 maxBytes)
{
    if (data.isEmpty()) {
        qCWarning(MOXCompressionLog) << "Cannot decompress empty data";
        return QByteArray();
    }
    const Format format = detectFormatFromData(data);
    if (format == Auto) {
        qCWarning(MOXCompressionLog) << "Could not detect format from data";
        return QByteArray();
    }
    if (isCompressionFormat(format)) {
        const QByteArray result = MOXlibarchive::decompressData(data, maxBytes);
        // The returned bytes are the only sign of success from the decoder, so an empty array is
        // treated as a failure.
        if (result.isEmpty()) {
            MOXCompressionDetail::setError(IOError, QStringLiteral("Failed to decompress data"));
        }
        return result;
    }
    qCWarning(MOXCompressionLog) << "Invalid decompression format:" << formatName(format);
    MOXCompressionDetail::setError(UnsupportedFormat, formatName(format) + QStringLiteral(" is not a compression format"));
    return QByteArray();
}

bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath, Format format,
                    const ProgressCallback &progress, qint64 maxBytes)
{
    // format is a by-value copy, so a detected format fills in an Auto hint for this call only and
    // the caller's variable stays as it was.
    if (!validateArchiveFile(archivePath, format)) {
        return false;
    }
    qCDebug(MOXCompressionLog) << "Extracting" << formatName(format) << "archive" << archivePath << "to" << outputDirectoryPath;
    if (!MOXlibarchive::extractArchive(archivePath, outputDirectoryPath, progress, maxBytes)) {
        MOXCompressionDetail::setError(IOError, QStringLiteral("Failed to extract archive: ") + archivePath);
        return false;
    }
    return true;
}

bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const ProgressCallback &progress, qint64 maxBytes)
{
    // Unlike extractArchive there is no format hint to pass, so the format is detected on every
    // call.
    Format format = Auto;
    if (!validateArchiveFile(archivePath, format)) {
        return false;
    }
    qCDebug(MOXCompressionLog) << "Atomically extracting" << formatName(format) << "archive" << archivePath << "to"
                               << outputDirectoryPath;
    if (!MOXlibarchive::extractArchiveAtomic(archivePath, outputDirectoryPath, progress, maxBytes)) {
        MOXCompressionDetail::setError(IOError, QStringLiteral("Failed to atomically extract archive: ") + archivePath);
        return false;
    }
    return true;
}

bool extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath, qint64 maxBytes)
{
    if (fileName.isEmpty()) {
        qCWarning(MOXCompressionLog) << "File name cannot be empty";
        return false;
    }
    Format format = Auto;
    if (!validateArchiveFile(archivePath, format)) {
        return false;
    }
    // Only the last part of the entry's path is kept: logs/day1/a.txt is written as a.txt relative
    // to the current directory.
    const QString output = outputPath.isEmpty() ? QFileInfo(fileName).fileName() : outputPath;
    qCDebug(MOXCompressionLog) << "Extracting" << fileName << "from" << archivePath << "to" << output;
    return MOXlibarchive::extractSingleFile(archivePath, fileName, output, maxBytes);
}

bool extractFiles(const QString &archivePath, const QStringList &fileNames, const QString &outputDirectoryPath,
                  qint64 maxBytes)
{
    // Nothing to extract counts as success, and the archive is not even checked for existence.
    if (fileNames.isEmpty()) {
        return true;
    }
    Format format = Auto;
    if (!validateArchiveFile(archivePath, format)) {
        return false;
    }
    qCDebug(MOXCompressionLog) << "Extracting" << fileNames.size() << "files from" << archivePath;
    return MOXlibarchive::extractMultipleFiles(archivePath, fileNames, outputDirectoryPath, maxBytes);
}

QList<ArchiveEntry> listArchiveEntries(const QString &archivePath)
{
    Format format = Auto;
    if (!validateArchiveFile(archivePath, format)) {
        return QList<ArchiveEntry>();
    }
    bool ok = false;
    QList<ArchiveEntry> entries = MOXlibarchive::listArchiveEntries(archivePath, &ok);
    // The flag separates an archive without entries from one that could not be read. Entries
    // collected before a read failure are dropped, so a partial listing is not mistaken for a
    // whole one.
    if (!ok) {
        MOXCompressionDetail::setError(CorruptArchive, QStringLiteral("Failed to list archive: ") + archivePath);
        return QList<ArchiveEntry>();
    }
    // The locale is fixed, so the order does not follow the user's language settings. Numeric mode
    // puts log2 before log10, where a plain text comparison would do the opposite.
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare as equal, and std::sort promises no particular order
    // among them.
    std::sort(entries.begin(), entries.end(), [&collator](const ArchiveEntry &a, const ArchiveEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

// An empty file and a failure both return an empty array; what tells them apart is errorString,
// which is written on failure and left alone otherwise, so callers should pass in an empty string.
// An archive is not unpacked here: its raw bytes are returned like those of a plain file.
QByteArray readFile(const QString &filePath, QString *errorString, qint64 maxBytes)
{
    const Format format = detectFormat(filePath);
    if (isCompressionFormat(format)) {
        MOXDecompressDevice device(filePath);
        if (!device.open(QIODevice::ReadOnly)) {
            if (errorString) {
                *errorString = MOXCompressionDetail::trObject("Failed to open compressed file: %1").arg(filePath);
            }
            return QByteArray();
        }
        QByteArray data;
        QByteArray block(MOXlibarchive::kDataBlockSize, Qt::Uninitialized);
        // Reading in blocks lets the limit act while data is still coming out, before a small
        // input can expand without bound in memory. A count of 0 or less ends the loop both at the
        // end of the data and on an error, which is why the decode error is checked afterwards.
        while (true) {
            const qint64 count = device.read(block.data(), block.size());
            if (count <= 0) {
                break;
            }
            // Tested before the append, so data never grows past the limit. With maxBytes 100 and
            // 90 bytes held, a block of 10 fits exactly and a block of 20 fails the whole read. A
            // limit of 0 or less switches the test off.
            if (maxBytes > 0 && data.size() + count > maxBytes) {
                if (errorString) {
                    *errorString = MOXCompressionDetail::trObject("Decompressed file is larger than %1 bytes: %2")
                                       .arg(maxBytes)
                                       .arg(filePath);
                }
                return QByteArray();
            }
            data.append(block.constData(), count);
        }
        // A stream that stopped on a decoding error (truncated or corrupt) is not the file's
        // content, whatever was decoded before the error.
        if (device.hasDecodeError()) {
            if (errorString) {
                *errorString = MOXCompressionDetail::trObject("Failed to read compressed file: %1 - %2")
                                   .arg(filePath, device.errorString());
            }
            return QByteArray();
        }
        device.close();
        return data;
    }

    if (filePath.isEmpty()) {
        if (errorString) {
            *errorString = MOXCompressionDetail::trObject("File path is empty");
        }
        return QByteArray();
    }
    // From here on the file is read as stored, and maxBytes plays no part. A resource path is
    // converted to a form that QFile can open, while the error message keeps the path the caller
    // gave.
    QFile file(MOXFileHelper::isQtResource(filePath) ? MOXFileHelper::resolveLocalPath(filePath) : filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorString) {
            *errorString = MOXCompressionDetail::trObject("Failed to open file: %1 - %2").arg(filePath, file.errorString());
        }
        return QByteArray();
    }
    return file.readAll();
}

} // namespace MOXCompression
