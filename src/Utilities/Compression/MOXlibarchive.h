#pragma once

// All reading of archives and compressed streams, on top of libarchive: the reader set-up,
// guarded extraction (plain and atomic), statistics, single-stream decompression, named-entry
// extraction, listing, validation and the QIODevice callbacks of the decompression device.
//
// Functions never throw, keep no libarchive handle beyond one call, and log the precise cause
// of every failure under "Utilities.MOXlibarchive".

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <archive.h>

#include <functional>

#include "MOXCompression.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXlibarchiveLog)

namespace MOXlibarchive {

// Size of the data blocks read from entries and streams.
inline constexpr qsizetype kDataBlockSize = 131072;

enum class ReadMode {
    AllFormats, // every filter and archive format: extraction, listing, statistics, validation
    RawFormat,  // every filter and the raw format: one compressed stream reads as one entry
};

// Owns one libarchive read handle and, for a Qt resource, an in-memory copy of the source.
class ArchiveReader
{
public:
    ArchiveReader() = default;
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // Sets up a reader for the mode and opens it on the file or resource.
    bool open(const QString &path, ReadMode mode);
    // Sets up a reader for the mode and opens it on a memory block (kept by the caller).
    bool openMemory(const QByteArray &data, ReadMode mode);

    struct archive *handle() const { return _archive; }
    // Hands the handle to the caller, who must free it.
    struct archive *release();

    // Total for progress: the resource copy's length, the file's size, 0 for no path.
    qint64 sourceSize() const;

private:
    bool _create(ReadMode mode);
    void _free();

    struct archive *_archive = nullptr;
    QString _path;
    QByteArray _resourceData;
};

// What a filter says about an entry of the archive.
enum class EntryDecision { Extract, Skip, Stop };
using EntryFilter = std::function<EntryDecision(const QString &entryName)>;

// Opens an already set-up reader on a file (by name, with readBlockSize) or a resource
// (through resourceData).
bool openArchive(struct archive *reader, const QString &path, QByteArray &resourceData);

// 16 file-system blocks of the volume, clamped to 16 KiB..128 KiB; computed once per process.
qint64 readBlockSize(const QString &path);

// Logs "Detected format:" after the first header of a reader.
void logFormat(struct archive *reader);

// --- Extraction with safety rules ---

bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath,
                    const MOXCompression::ProgressCallback &progress, qint64 maxBytes);
bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const MOXCompression::ProgressCallback &progress, qint64 maxBytes);
// The common core; takes ownership of the open reader and frees it. With a filter only the
// entries it accepts are written; writtenNames (when given) receives the names of the entries
// that were written.
bool extractWithSafety(struct archive *reader, const QString &outputDirectoryPath,
                       const MOXCompression::ProgressCallback &progress, qint64 sourceSize, qint64 maxBytes,
                       const EntryFilter &filter = EntryFilter(), QSet<QString> *writtenNames = nullptr);
MOXCompression::ArchiveStats getArchiveStats(const QString &archivePath);

// --- Reading ---

bool decompressSingleFile(const QString &inputPath, const QString &outputPath,
                          const MOXCompression::ProgressCallback &progress, qint64 maxBytes);
QByteArray decompressData(const QByteArray &data, qint64 maxBytes = MOXCompression::kDefaultMaxInMemoryBytes);
bool extractSingleFile(const QString &archivePath, const QString &entryName, const QString &outputPath,
                       qint64 maxBytes = MOXCompression::kDefaultMaxOutputBytes);
bool extractMultipleFiles(const QString &archivePath, const QStringList &entryNames,
                          const QString &outputDirectoryPath, qint64 maxBytes = MOXCompression::kDefaultMaxOutputBytes);
// Entries in archive order. *ok (when given) is false when the archive could not be opened or
// a header could not be read; the list is then empty.
QList<MOXCompression::ArchiveEntry> listArchiveEntries(const QString &archivePath, bool *ok = nullptr);
// Reads every entry's data; false on any read error, including a header that cannot be read.
bool validateArchive(const QString &archivePath);

// --- QIODevice client callbacks (client data: the source QIODevice) ---

la_ssize_t deviceReadCallback(struct archive *reader, void *clientData, const void **buffer);
la_int64_t deviceSkipCallback(struct archive *reader, void *clientData, la_int64_t request);
la_int64_t deviceSeekCallback(struct archive *reader, void *clientData, la_int64_t offset, int whence);

} // namespace MOXlibarchive
