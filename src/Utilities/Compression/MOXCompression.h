#pragma once

// The program's single entry point to compressed files and archives: the format vocabulary
// and its detectors (file-name suffix, leading bytes, MIME type), and the operations that
// check, decompress, extract, list and read. The work is done by MOXlibarchive; this layer
// validates inputs, chooses the path by format and keeps a per-thread error code and text.
//
// Every function is re-entrant and may run on any thread.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCompressionLog)

namespace MOXCompression {

enum Format {
    Auto = 0,      // not known yet: detect (as an argument) or detection failed (as a result)
    Zip = 1,
    SevenZip = 2,
    Gzip = 3,
    Xz = 4,        // also .lzma
    Zstd = 5,
    Bzip2 = 6,
    Lz4 = 7,
    Tar = 8,
    TarGz = 9,
    TarXz = 10,
    TarZstd = 11,
    TarBz2 = 12,
    TarLz4 = 13,
};

enum Error {
    None = 0,
    FileNotFound = 1,
    PermissionDenied = 2,
    CorruptArchive = 3,
    UnsupportedFormat = 4,
    SizeLimitExceeded = 5,
    Cancelled = 6,
    FileNotInArchive = 7,
    IOError = 8,
    InternalError = 9,
};

// One entry of an archive listing.
struct ArchiveEntry
{
    QString name;              // path inside the archive (UTF-8)
    qint64 size = 0;           // declared uncompressed size
    QDateTime modified;        // invalid when the archive has no time
    bool isDirectory = false;
    quint32 permissions = 0644;
};

// Totals of an archive's headers (sizes as declared by the headers).
struct ArchiveStats
{
    int totalEntries = 0;
    int fileCount = 0;
    int directoryCount = 0;
    qint64 totalUncompressedSize = 0;
    qint64 largestFileSize = 0;
    QString largestFileName;
    bool readError = false;    // the walk stopped at a header that could not be read
};

// Called with (bytes consumed so far, total source size); returning false stops the work.
using ProgressCallback = std::function<bool(qint64 bytesProcessed, qint64 totalBytes)>;

// Default cap on bytes decompressed into memory (decompressData, readFile). Outside data
// (vehicle metadata, downloaded tiles) could otherwise exhaust memory; raise it per call.
inline constexpr qint64 kDefaultMaxInMemoryBytes = qint64(64) * 1024 * 1024;

// Default cap on bytes written to disk by decompression and extraction; raise it per call.
// 0 or a negative value passed explicitly means no limit.
inline constexpr qint64 kDefaultMaxOutputBytes = qint64(16) * 1024 * 1024 * 1024;

// --- Formats and detection ---

QString formatName(Format format);
QString formatExtension(Format format);
bool isArchiveFormat(Format format);
bool isCompressionFormat(Format format);
Format formatFromMimeType(const QString &mimeType);
Format detectFormatFromExtension(const QString &filePath);
Format detectFormatFromData(const QByteArray &data);
Format detectFormatFromFile(const QString &filePath);
Format detectFormat(const QString &filePath);
QString strippedOutputPath(const QString &inputPath);

// --- Error state of the calling thread ---

QString errorString(Error error);
Error lastError();
QString lastErrorString();

// --- Operations ---

// Resets the error state; checks the path exists (or is a resource); detects an Auto format.
bool validateFile(const QString &filePath, Format &format);
// validateFile, then requires an archive format.
bool validateArchiveFile(const QString &filePath, Format &format);

// One compressed file to one output file (default: the input without its suffix). An archive
// given here is extracted into the output path instead.
bool decompressFile(const QString &inputPath, const QString &outputPath = QString(),
                    const ProgressCallback &progress = ProgressCallback(), qint64 maxBytes = kDefaultMaxOutputBytes);

// The path of a decompressed copy for a compressed file, the input itself for anything else,
// empty when decompression fails.
QString decompressIfNeeded(const QString &filePath, const QString &outputPath = QString(),
                           qint64 maxBytes = kDefaultMaxOutputBytes);

// The decompressed bytes of a compressed buffer; empty on failure or when more than maxBytes
// would come out.
QByteArray decompressData(const QByteArray &data, qint64 maxBytes = kDefaultMaxInMemoryBytes);

// Extracts every entry under the safety rules. A hint of Auto means detect.
bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath, Format format = Auto,
                    const ProgressCallback &progress = ProgressCallback(), qint64 maxBytes = kDefaultMaxOutputBytes);

// All or nothing: extracts into a staging directory and swaps it in; on any failure the old
// output directory is left as it was.
bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const ProgressCallback &progress = ProgressCallback(),
                          qint64 maxBytes = kDefaultMaxOutputBytes);

// Extracts the regular-file entry named exactly fileName to outputPath (default: its base
// name in the current directory).
bool extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath = QString(),
                 qint64 maxBytes = kDefaultMaxOutputBytes);

// Extracts the named entries below outputDirectoryPath, under the same safety rules as a
// full extraction. Fails when a name is not found.
bool extractFiles(const QString &archivePath, const QStringList &fileNames, const QString &outputDirectoryPath,
                  qint64 maxBytes = kDefaultMaxOutputBytes);

// The archive's entries sorted by name (numbers by value, case-insensitive); empty on failure.
QList<ArchiveEntry> listArchiveEntries(const QString &archivePath);

// The whole file, decompressed when it is a compressed file. On failure returns empty and sets
// *errorString (when given); a truncated or corrupt compressed file is a failure.
QByteArray readFile(const QString &filePath, QString *errorString = nullptr,
                    qint64 maxBytes = kDefaultMaxInMemoryBytes);

} // namespace MOXCompression

Q_DECLARE_METATYPE(MOXCompression::Format)
Q_DECLARE_METATYPE(MOXCompression::ArchiveEntry)
