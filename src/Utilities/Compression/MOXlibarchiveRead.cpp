/*
 * Reads archives and single compressed streams through libarchive and hands the result to a file,
 * a byte array, a list of entries or a yes/no answer. Each public reader sets up its own
 * ArchiveReader, steps through headers with archive_read_next_header and then pulls or skips that
 * entry's data, so an entry pointer is good only until the next header. Single outputs go through
 * QSaveFile and appear under their final name at commit; picking several entries is delegated to
 * extractWithSafety with a filter. The device callbacks at the end work the other way round:
 * libarchive calls them to fetch bytes from a QIODevice, and they share one buffer per thread.
 */
#include "MOXlibarchive.h"
#include "MOXFileHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>

#include <archive_entry.h>

#include <memory>

namespace MOXlibarchiveReadDetail {

// libarchive returns null when the handle has no error text, hence the substitute string. Call it
// right after the failing call, since the handle keeps just its latest error.
QString readerError(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

// The UTF-8 form is null when the stored name cannot be converted; the raw bytes are then decoded
// as UTF-8, with replacement characters for invalid ones. Listing and name matching both use this
// function, so a name taken from listArchiveEntries compares equal in extractSingleFile.
QString entryName(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    const char *raw = archive_entry_pathname(entry);
    return raw ? QString::fromUtf8(raw) : QString();
}

// True when the name stays below a directory it is joined to: not absolute, no ".." leading out.
bool isContainedName(const QString &name)
{
    // The backslash test is spelled out because QDir::isAbsolutePath does not treat a leading
    // backslash as absolute on every platform.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || QDir::isAbsolutePath(name)) {
        return false;
    }
    // cleanPath works on the text alone and never touches the disk. "a/../b" becomes "/root/b" and
    // passes, "a/../../x" becomes "/x" and is refused, and "." becomes "/root", which lacks the
    // final slash and is refused as well.
    const QString cleaned = QDir::cleanPath(QStringLiteral("/root/") + name);
    return cleaned.startsWith(QLatin1String("/root/"));
}

// One 128 KiB buffer per thread for the device read callback.
char *deviceBuffer()
{
    // Allocated on a thread's first call and freed when the thread ends. The read and skip
    // callbacks both fill it, so its content lasts only until the next such call on the same
    // thread.
    thread_local std::unique_ptr<char[]> buffer(new char[MOXlibarchive::kDataBlockSize]);
    return buffer.get();
}

} // namespace MOXlibarchiveReadDetail

namespace MOXlibarchive {

// Raw mode presents the whole decompressed stream as one entry, so one header call is enough and
// there is no loop over entries. Unlike the archive loops below, a header status of ARCHIVE_WARN
// counts as failure here.
bool decompressSingleFile(const QString &inputPath, const QString &outputPath,
                          const MOXCompression::ProgressCallback &progress, qint64 maxBytes)
{
    ArchiveReader reader;
    if (!reader.open(inputPath, ReadMode::RawFormat)) {
        return false;
    }
    struct archive *a = reader.handle();
    struct archive_entry *entry = nullptr;
    if (archive_read_next_header(a, &entry) != ARCHIVE_OK) {
        qCWarning(MOXlibarchiveLog) << "Failed to read header:" << MOXlibarchiveReadDetail::readerError(a);
        return false;
    }
    logFormat(a);
    MOXFileHelper::ensureParentExists(outputPath);

    // Data goes to a temporary file that replaces outputPath at commit, so each early return below
    // leaves an existing file untouched.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        qCWarning(MOXlibarchiveLog) << "Failed to open output file:" << outputPath << output.errorString();
        return false;
    }
    const qint64 sourceSize = reader.sourceSize();
    QByteArray block(kDataBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    while (true) {
        const la_ssize_t count = archive_read_data(a, block.data(), static_cast<size_t>(block.size()));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            // Corrupt or truncated input: the output keeps its old content (or stays absent).
            qCWarning(MOXlibarchiveLog) << "Decompression error:" << MOXlibarchiveReadDetail::readerError(a);
            output.cancelWriting();
            return false;
        }
        // Counted before writing, so the block that crosses the limit is not written. With
        // maxBytes 200000, a first block of 131072 passes and a second full one makes 262144 and
        // stops the run. Zero or a negative limit turns the check off.
        total += count;
        if (maxBytes > 0 && total > maxBytes) {
            qCWarning(MOXlibarchiveLog) << "Size limit exceeded:" << maxBytes << "bytes";
            output.cancelWriting();
            return false;
        }
        if (output.write(block.constData(), count) != count) {
            qCWarning(MOXlibarchiveLog) << "Failed to write output:" << output.errorString();
            output.cancelWriting();
            return false;
        }
        // Filter -1 is the one nearest the source, so this counts compressed bytes consumed, the
        // same unit as sourceSize; total would count decompressed bytes and overshoot it.
        if (progress && !progress(archive_filter_bytes(a, -1), sourceSize)) {
            qCDebug(MOXlibarchiveLog) << "Decompression cancelled by user";
            output.cancelWriting();
            return false;
        }
    }
    if (!output.commit()) {
        qCWarning(MOXlibarchiveLog) << "Failed to commit output file:" << output.errorString();
        return false;
    }
    qCDebug(MOXlibarchiveLog) << "Decompressed" << total << "bytes to" << outputPath;
    return true;
}

// Builds the result in memory and returns it only when the stream ends cleanly. On an error or an
// exceeded limit the partial result is dropped and an empty array returned, with the cause in the
// log.
QByteArray decompressData(const QByteArray &data, qint64 maxBytes)
{
    if (data.isEmpty()) {
        qCWarning(MOXlibarchiveLog) << "Cannot decompress empty data";
        return QByteArray();
    }
    ArchiveReader reader;
    if (!reader.openMemory(data, ReadMode::RawFormat)) {
        return QByteArray();
    }
    struct archive *a = reader.handle();
    struct archive_entry *entry = nullptr;
    if (archive_read_next_header(a, &entry) != ARCHIVE_OK) {
        qCWarning(MOXlibarchiveLog) << "Failed to read header:" << MOXlibarchiveReadDetail::readerError(a);
        return QByteArray();
    }
    logFormat(a);

    QByteArray result;
    QByteArray block(kDataBlockSize, Qt::Uninitialized);
    while (true) {
        const la_ssize_t count = archive_read_data(a, block.data(), static_cast<size_t>(block.size()));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            qCWarning(MOXlibarchiveLog) << "Read error:" << MOXlibarchiveReadDetail::readerError(a);
            return QByteArray();
        }
        // Tested before appending, so the result never grows past maxBytes; a stream of exactly
        // maxBytes still passes.
        if (maxBytes > 0 && result.size() + count > maxBytes) {
            qCWarning(MOXlibarchiveLog) << "Size limit exceeded:" << maxBytes << "bytes";
            return QByteArray();
        }
        result.append(block.constData(), count);
    }
    qCDebug(MOXlibarchiveLog) << "Decompressed" << data.size() << "bytes to" << result.size() << "bytes";
    return result;
}

// Takes the first entry whose name matches exactly, including case; later duplicates are not
// looked at. The content goes to outputPath, so the entry name serves for matching and screening,
// not for building the target path.
bool extractSingleFile(const QString &archivePath, const QString &entryName, const QString &outputPath, qint64 maxBytes)
{
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        return false;
    }
    struct archive *a = reader.handle();
    struct archive_entry *entry = nullptr;
    bool found = false;
    bool formatReported = false;
    int status;
    // A warning still delivers a usable header, so the scan goes on. The last status is kept to
    // tell a normal end from a broken header after the loop.
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (!formatReported) {
            logFormat(a);
            formatReported = true;
        }
        if (MOXlibarchiveReadDetail::entryName(entry) == entryName) {
            found = true;
            break;
        }
        archive_read_data_skip(a);
    }
    if (!found) {
        if (status != ARCHIVE_EOF) {
            qCWarning(MOXlibarchiveLog) << "Failed to read header:" << MOXlibarchiveReadDetail::readerError(a);
        } else {
            qCWarning(MOXlibarchiveLog) << "File not found in archive:" << entryName;
        }
        return false;
    }

    // The same screening as a full extraction: only a plain file whose name stays inside.
    if (!MOXlibarchiveReadDetail::isContainedName(entryName)) {
        qCWarning(MOXlibarchiveLog) << "Skipping path traversal attempt:" << entryName;
        return false;
    }
    // A hard link entry can carry the regular file type while its content belongs to another
    // entry, so the type test alone would let it through.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
        qCWarning(MOXlibarchiveLog) << "Entry is not a regular file:" << entryName;
        return false;
    }

    // Nothing on disk is touched before this point: a missing or refused entry creates neither a
    // directory nor a file.
    MOXFileHelper::ensureParentExists(outputPath);
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        qCWarning(MOXlibarchiveLog) << "Failed to open output file:" << outputPath << output.errorString();
        return false;
    }
    qint64 total = 0;
    while (true) {
        const void *block = nullptr;
        size_t blockSize = 0;
        la_int64_t offset = 0;
        // The block points into libarchive's own memory and must be written out before the next
        // read call. Its offset may lie beyond the end of the previous block when the entry is
        // sparse.
        const int dataStatus = archive_read_data_block(a, &block, &blockSize, &offset);
        if (dataStatus == ARCHIVE_EOF) {
            break;
        }
        if (dataStatus != ARCHIVE_OK) {
            qCWarning(MOXlibarchiveLog) << "Read error:" << MOXlibarchiveReadDetail::readerError(a);
            output.cancelWriting();
            return false;
        }
        total += static_cast<qint64>(blockSize);
        if (maxBytes > 0 && total > maxBytes) {
            qCWarning(MOXlibarchiveLog) << "Size limit exceeded:" << maxBytes << "bytes";
            output.cancelWriting();
            return false;
        }
        // Keeps holes in place: after 4096 bytes at offset 0, a block at offset 1048576 must land
        // there and not at 4096.
        if (!output.seek(offset)) {
            qCWarning(MOXlibarchiveLog) << "Failed to seek:" << output.errorString();
            output.cancelWriting();
            return false;
        }
        if (output.write(static_cast<const char *>(block), static_cast<qint64>(blockSize)) != static_cast<qint64>(blockSize)) {
            qCWarning(MOXlibarchiveLog) << "Failed to write output:" << output.errorString();
            output.cancelWriting();
            return false;
        }
    }
    // A sparse file that ends in a hole still has its full size.
    const qint64 declaredSize = archive_entry_size(entry);
    // Only ever grows the file. If the size is not set in the entry, libarchive reports 0 and the
    // comparison leaves the file alone.
    if (declaredSize > output.size() && !output.resize(declaredSize)) {
        qCWarning(MOXlibarchiveLog) << "Failed to write output:" << output.errorString();
        output.cancelWriting();
        return false;
    }
    if (!output.commit()) {
        qCWarning(MOXlibarchiveLog) << "Failed to commit output file:" << output.errorString();
        return false;
    }
    return true;
}

// Succeeds only if every requested name was written. An empty request succeeds at once, without
// opening the archive or creating the directory.
bool extractMultipleFiles(const QString &archivePath, const QStringList &entryNames,
                          const QString &outputDirectoryPath, qint64 maxBytes)
{
    if (entryNames.isEmpty()) {
        return true;
    }
    if (!MOXFileHelper::ensureDirectoryExists(outputDirectoryPath)) {
        qCWarning(MOXlibarchiveLog) << "Failed to create output directory:" << outputDirectoryPath;
        return false;
    }
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        return false;
    }
    // The set folds repeated names, which the size comparison in the filter relies on: a request
    // for "a", "a", "b" is complete after two written entries, not three.
    const QSet<QString> wanted(entryNames.cbegin(), entryNames.cend());
    QSet<QString> written;
    // Only wanted names reach the guarded writer; it refuses the unsafe ones like any other.
    const auto filter = [&wanted, &written](const QString &name) {
        // Ends the pass at the first entry after the last wanted one was written, so the rest of
        // the archive need not be read.
        if (written.size() == wanted.size()) {
            return EntryDecision::Stop;
        }
        // Once a name has been written, later entries of the same name are skipped, so the first
        // written one stays.
        return wanted.contains(name) && !written.contains(name) ? EntryDecision::Extract : EntryDecision::Skip;
    };
    const qint64 sourceSize = reader.sourceSize();
    // release() passes the handle to extractWithSafety, which frees it on our behalf. The reader
    // object must still outlive the call, because for a Qt resource it holds the bytes the handle
    // reads from.
    if (!extractWithSafety(reader.release(), outputDirectoryPath, MOXCompression::ProgressCallback(), sourceSize,
                           maxBytes, filter, &written)) {
        return false;
    }
    bool allFound = true;
    // Goes through the whole request instead of stopping at the first gap, so each missing name is
    // logged. A name the writer refused is absent from written and ends up here too.
    for (const QString &name : entryNames) {
        if (!written.contains(name)) {
            qCWarning(MOXlibarchiveLog) << "File not found in archive:" << name;
            allFound = false;
        }
    }
    return allFound;
}

// *ok starts as false and turns true only after a clean end of archive, which lets a caller tell
// an empty archive from a failed one.
QList<MOXCompression::ArchiveEntry> listArchiveEntries(const QString &archivePath, bool *ok)
{
    QList<MOXCompression::ArchiveEntry> entries;
    if (ok) {
        *ok = false;
    }
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        return entries;
    }
    struct archive *a = reader.handle();
    struct archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        MOXCompression::ArchiveEntry item;
        item.name = MOXlibarchiveReadDetail::entryName(entry);
        item.size = archive_entry_size(entry);
        const la_int64_t mtime = archive_entry_mtime(entry);
        // Without a time, or with one at or before the epoch, modified keeps its default value.
        if (archive_entry_mtime_is_set(entry) && mtime > 0) {
            item.modified = QDateTime::fromSecsSinceEpoch(mtime);
        }
        item.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits:
        // 0100644 becomes 0644.
        item.permissions = static_cast<quint32>(archive_entry_mode(entry) & 07777);
        entries.append(item);
        archive_read_data_skip(a);
    }
    if (status != ARCHIVE_EOF) {
        qCWarning(MOXlibarchiveLog) << "Failed to read header:" << MOXlibarchiveReadDetail::readerError(a);
        // A partial list is not handed out; entries read before the bad header are discarded.
        entries.clear();
        return entries;
    }
    if (ok) {
        *ok = true;
    }
    qCDebug(MOXlibarchiveLog) << "Listed" << entries.size() << "entries with metadata in" << archivePath;
    return entries;
}

// Decompresses every entry into one reused block and throws the data away, which makes libarchive
// run its decoding and whatever checksum tests the format has. Nothing is written to disk.
bool validateArchive(const QString &archivePath)
{
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        return false;
    }
    struct archive *a = reader.handle();
    struct archive_entry *entry = nullptr;
    QByteArray block(kDataBlockSize, Qt::Uninitialized);
    int status;
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        la_ssize_t count;
        while ((count = archive_read_data(a, block.data(), static_cast<size_t>(block.size()))) > 0) {
        }
        if (count < 0) {
            qCWarning(MOXlibarchiveLog) << "Validation failed for entry:" << MOXlibarchiveReadDetail::entryName(entry)
                                        << MOXlibarchiveReadDetail::readerError(a);
            return false;
        }
    }
    if (status != ARCHIVE_EOF) {
        qCWarning(MOXlibarchiveLog) << "Validation failed: header unreadable:" << MOXlibarchiveReadDetail::readerError(a);
        return false;
    }
    return true;
}

// Passes a count of 0 through, which libarchive takes as the end of input. The buffer pointer is
// set only on success.
la_ssize_t deviceReadCallback(struct archive *, void *clientData, const void **buffer)
{
    auto *device = static_cast<QIODevice *>(clientData);
    char *data = MOXlibarchiveReadDetail::deviceBuffer();
    const qint64 count = device->read(data, kDataBlockSize);
    if (count < 0) {
        return ARCHIVE_FATAL;
    }
    *buffer = data;
    return static_cast<la_ssize_t>(count);
}

la_int64_t deviceSkipCallback(struct archive *, void *clientData, la_int64_t request)
{
    auto *device = static_cast<QIODevice *>(clientData);
    // A random-access device just moves its position; a sequential one, or a failed seek, falls
    // through to reading and discarding.
    if (!device->isSequential() && device->seek(device->pos() + request)) {
        return request;
    }
    char *data = MOXlibarchiveReadDetail::deviceBuffer();
    la_int64_t skipped = 0;
    while (skipped < request) {
        // The cap keeps the device from running past the request: 300000 bytes are read as 131072,
        // 131072 and 37856. If the device ends early, the smaller count actually skipped is
        // returned.
        const qint64 count = device->read(data, qMin<qint64>(kDataBlockSize, request - skipped));
        if (count <= 0) {
            break;
        }
        skipped += count;
    }
    return skipped;
}

// Returns the new absolute position, as libarchive expects, or ARCHIVE_FATAL for a sequential
// device, an unknown whence or a refused seek.
la_int64_t deviceSeekCallback(struct archive *, void *clientData, la_int64_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(clientData);
    if (device->isSequential()) {
        return ARCHIVE_FATAL;
    }
    qint64 target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = device->pos() + offset;
        break;
    case SEEK_END:
        // Offsets from the end are normally zero or negative: size 1000 with offset -22 gives
        // position 978.
        target = device->size() + offset;
        break;
    default:
        return ARCHIVE_FATAL;
    }
    if (!device->seek(target)) {
        return ARCHIVE_FATAL;
    }
    return target;
}

} // namespace MOXlibarchive
