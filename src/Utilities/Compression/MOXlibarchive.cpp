/*
 * Reads archives through libarchive and extracts them without letting an entry land outside the
 * chosen directory. ArchiveReader owns a libarchive handle and any resource bytes it reads from;
 * openArchive connects the handle to a file or to memory. Both extraction calls first walk the
 * archive with getArchiveStats, then open it again and give the released handle to
 * extractWithSafety, which checks, writes and frees. extractArchiveAtomic adds a staging directory
 * and two renames, so the old output stays until the new one is complete.
 */
#include "MOXlibarchive.h"
#include "MOXFileHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <archive_entry.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

MOX_LOGGING_CATEGORY(MOXlibarchiveLog, "Utilities.MOXlibarchive")

namespace MOXlibarchiveDetail {

// Read block size shared by the whole process; 0 means not yet worked out. Two threads may both
// compute it at first, which costs only repeated work.
std::atomic<qint64> moxArchiveReadBlockSize{0};

QString archiveError(struct archive *a)
{
    // libarchive returns null when no error text was set, so a fallback is needed before building
    // the string.
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

// The filters the program reads, all built into libarchive here. Filters that would start an
// external program (lrzip, grzip, lzop without its library) are left out: archive contents
// must never start a process.
void supportFilters(struct archive *a)
{
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_compress(a);
}

// Every archive format except mtree, whose entries can name files on the local disk as their
// content (an mtree "archive" would copy arbitrary local files into the output).
void supportArchiveFormats(struct archive *a)
{
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_warc(a);
    // Lets a file of zero bytes open as an archive with no entries. getArchiveStats then reports
    // zero entries, which extractArchiveAtomic refuses.
    archive_read_support_format_empty(a);
}

// Prefers libarchive's UTF-8 conversion and falls back to the raw bytes when that isn't available.
// An entry without a name gives an empty string, which extraction skips.
QString entryPathName(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    const char *raw = archive_entry_pathname(entry);
    return raw ? QString::fromUtf8(raw) : QString();
}

QString entrySymlink(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_symlink_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    const char *raw = archive_entry_symlink(entry);
    return raw ? QString::fromUtf8(raw) : QString();
}

// Empty for an entry that isn't a hard link; extractWithSafety uses that to recognise hard links.
QString entryHardlink(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_hardlink_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    const char *raw = archive_entry_hardlink(entry);
    return raw ? QString::fromUtf8(raw) : QString();
}

// A comparison of text only, so both paths must already be cleaned and absolute.
bool isInsideRoot(const QString &path, const QString &root)
{
    if (path == root) {
        return true;
    }
    // The slash keeps siblings out: with root "/out", the path "/out2/x" doesn't start with
    // "/out/". A root of "/" already ends in one and must not get a second.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool isAbsoluteName(const QString &name)
{
    // The leading backslash is tested separately because QDir doesn't treat it as absolute on
    // every platform, while an archive may come from another one.
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name);
}

// Where `path` leads on disk when every symbolic link on the way is followed; components that do
// not exist are taken as written. Empty on a link loop.
QString physicalPath(const QString &path)
{
#ifdef Q_OS_UNIX
    // Walks the path one component at a time; `current` is always the part already resolved. With
    // "/out/a/b" where "a" links to "../x", the pending list becomes "..", "x", "b" and the result
    // is "/x/b".
    QStringList pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    int linksLeft = 64;
    while (!pending.isEmpty()) {
        const QString component = pending.takeFirst();
        if (component == QLatin1String(".")) {
            continue;
        }
        if (component == QLatin1String("..")) {
            // Going to the parent by text is right here because `current` holds no unresolved
            // links. At "/" it stays at "/".
            current = QFileInfo(current).path();
            continue;
        }
        const QString next = MOXFileHelper::joinPath(current, component);
        const QFileInfo info(next);
        if (!info.isSymLink()) {
            current = next;
            continue;
        }
        // Up to 64 links are followed; the 65th is taken as a loop. Callers must treat the empty
        // result as leading outside.
        if (--linksLeft < 0) {
            return QString();
        }
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(QFile::encodeName(next).constData(), target.data(), target.size());
        // A link that can't be read is kept as written, like a component that doesn't exist.
        if (length < 0) {
            current = next;
            continue;
        }
        // readlink adds no terminating null, so its returned length is the only mark of where the
        // text ends.
        target.truncate(length);
        const QString targetText = QFile::decodeName(target);
        // An absolute target drops the path resolved so far; a relative one continues from the
        // folder holding the link.
        if (targetText.startsWith(QLatin1Char('/'))) {
            current = QStringLiteral("/");
        }
        // The link's own components go before the rest of the path, since the rest applies to
        // wherever the link leads.
        pending = targetText.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return current;
#else
    return QDir::cleanPath(path);
#endif
}

// Whether a hard link at `linkPath` to `targetPath` (both inside the root by their text) stays
// inside on disk. The target's folder is followed through symlinks as link() would; a target that
// is itself a symlink makes the hard link a symlink with the same text at `linkPath`, judged
// from there.
bool hardLinkTargetStaysInside(const QString &targetPath, const QString &linkPath, const QString &root)
{
    // Only the folder is resolved, not the last name, because a hard link is made to a symlink
    // itself and not to what it points at.
    const QString targetFolder = physicalPath(QFileInfo(targetPath).path());
    if (targetFolder.isEmpty()) {
        return false;
    }
    const QString physicalTarget = MOXFileHelper::joinPath(targetFolder, QFileInfo(targetPath).fileName());
    if (!isInsideRoot(physicalTarget, root)) {
        return false;
    }
    // For an ordinary file, or a target that doesn't exist, its place inside the root is enough.
    if (!QFileInfo(physicalTarget).isSymLink()) {
        return true;
    }
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(physicalTarget).constData(), text.data(), text.size());
    if (length < 0) {
        return false;
    }
    text.truncate(length);
    const QString linkText = QFile::decodeName(text);
    if (isAbsoluteName(linkText)) {
        return false;
    }
    // The same text can lead elsewhere from the new place. "../x" in "/out/a/b/l" means
    // "/out/a/x", but as a hard link at "/out/l" it means "/x" and is refused.
    const QString leadsTo = physicalPath(QFileInfo(linkPath).path() + QLatin1Char('/') + linkText);
    return !leadsTo.isEmpty() && isInsideRoot(leadsTo, root);
}

// Creates the missing directories above `targetPath`, outermost first, recording the ones
// made. Nothing is created below an existing directory that lies outside the root on disk.
void ensureParentDirectories(const QString &targetPath, const QString &root, QSet<QString> &knownDirectories,
                             QStringList &createdDirectories)
{
    // Climbs from the target's folder until it meets the root, a known directory or an existing
    // one. For "/out/a/b/f" with nothing there, the list becomes "/out/a", "/out/a/b".
    QStringList missing;
    QString dir = QFileInfo(targetPath).path();
    while (!dir.isEmpty() && dir != root && !knownDirectories.contains(dir)) {
        const QFileInfo info(dir);
        // exists() is false for a dangling link, so isSymLink() is asked as well. Such a link has
        // an empty canonical path, fails the root test and stops the creation.
        if (info.exists() || info.isSymLink()) {
            if (!isInsideRoot(info.canonicalFilePath(), root)) {
                return;
            }
            // Remembered so that later entries in the same folder skip the disk check.
            knownDirectories.insert(dir);
            break;
        }
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).path();
        // The parent of the topmost directory is itself; without this stop the climb would never
        // end.
        if (parent == dir) {
            break;
        }
        dir = parent;
    }
    for (const QString &directory : std::as_const(missing)) {
        // Only directories really made here are recorded, because the rollback in
        // extractWithSafety removes what is on that list.
        if (QDir().mkdir(directory)) {
            createdDirectories.append(directory);
            knownDirectories.insert(directory);
        }
    }
}

bool removePathSafely(const QString &path)
{
    const QFileInfo info(path);
    // A symlink to a directory is removed as a link. Treating it as a directory would delete the
    // content it points to.
    if (info.isSymLink() || !info.isDir()) {
        return QFile::remove(path);
    }
    return QDir(path).removeRecursively();
}

// A POSIX rename replaces an empty directory at the destination but fails on one with content. The
// error code form reports failure through the return value instead of throwing.
bool renameReplacingEmpty(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return !error;
}

} // namespace MOXlibarchiveDetail

namespace MOXlibarchive {

// --- ArchiveReader ---

ArchiveReader::~ArchiveReader()
{
    _free();
}

// Harmless to repeat: the pointer is cleared after freeing, and release() also leaves it null.
void ArchiveReader::_free()
{
    if (_archive) {
        archive_read_free(_archive);
        _archive = nullptr;
    }
}

bool ArchiveReader::_create(ReadMode mode)
{
    // Frees an earlier handle first, so one ArchiveReader can be opened several times.
    _free();
    _archive = archive_read_new();
    if (!_archive) {
        qCWarning(MOXlibarchiveLog) << "Failed to create archive reader";
        return false;
    }
    MOXlibarchiveDetail::supportFilters(_archive);
    // Raw accepts any bytes as a single entry, so it is kept apart from the archive formats.
    // Filters and formats have to be registered before the handle is opened.
    if (mode == ReadMode::AllFormats) {
        MOXlibarchiveDetail::supportArchiveFormats(_archive);
    } else {
        archive_read_support_format_raw(_archive);
    }
    return true;
}

bool ArchiveReader::open(const QString &path, ReadMode mode)
{
    if (!_create(mode)) {
        return false;
    }
    _path = path;
    _resourceData.clear();
    // libarchive reads directly from _resourceData when the path is a resource, so that member
    // must not change while the handle is in use.
    return openArchive(_archive, path, _resourceData);
}

bool ArchiveReader::openMemory(const QByteArray &data, ReadMode mode)
{
    if (!_create(mode)) {
        return false;
    }
    _path.clear();
    _resourceData.clear();
    // The bytes are not copied, so the caller has to keep `data` alive until reading is over. With
    // no path and no resource bytes stored, sourceSize() returns 0 in this mode.
    if (archive_read_open_memory(_archive, data.constData(), static_cast<size_t>(data.size())) != ARCHIVE_OK) {
        qCWarning(MOXlibarchiveLog) << "Failed to open compressed data:" << MOXlibarchiveDetail::archiveError(_archive);
        return false;
    }
    return true;
}

// Hands the handle to the caller, who must free it. The resource bytes stay behind in this object,
// so it has to outlive the use of the handle.
struct archive *ArchiveReader::release()
{
    struct archive *a = _archive;
    _archive = nullptr;
    return a;
}

// Size of the source as stored, before decompression, used as the total for progress. 0 means
// unknown, and the job's progress callback then switches to its estimate.
qint64 ArchiveReader::sourceSize() const
{
    if (!_resourceData.isEmpty()) {
        return _resourceData.size();
    }
    if (_path.isEmpty()) {
        return 0;
    }
    return QFileInfo(_path).size();
}

// --- Reader set-up ---

qint64 readBlockSize(const QString &path)
{
    // The first path asked about decides the value for the rest of the process, even for files on
    // other volumes.
    qint64 cached = MOXlibarchiveDetail::moxArchiveReadBlockSize.load(std::memory_order_relaxed);
    if (cached > 0) {
        return cached;
    }
    qint64 blockSize = 0;
    const QStorageInfo storage(path);
    if (storage.isValid() && storage.blockSize() > 0) {
        blockSize = storage.blockSize();
    } else {
        // The root volume stands in when the path's own volume can't be determined.
        const QStorageInfo root = QStorageInfo::root();
        if (root.isValid() && root.blockSize() > 0) {
            blockSize = root.blockSize();
        }
    }
    // Sixteen blocks, kept between 16 KiB and 128 KiB: 4096 gives 65536, 512 gives 8192 and is
    // raised to 16384, 16384 gives 262144 and is cut to 131072. Without any block size 65536 is
    // used.
    cached = blockSize > 0 ? qBound(qint64(16384), blockSize * 16, qint64(131072)) : qint64(65536);
    MOXlibarchiveDetail::moxArchiveReadBlockSize.store(cached, std::memory_order_relaxed);
    return cached;
}

bool openArchive(struct archive *reader, const QString &path, QByteArray &resourceData)
{
    // libarchive can't open Qt resources by name, so their content is loaded whole and read from
    // memory. The caller owns `resourceData` and must keep it as long as the reader.
    if (MOXFileHelper::isQtResource(path)) {
        QFile file(MOXFileHelper::resolveLocalPath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(MOXlibarchiveLog) << "Failed to open file:" << path << file.errorString();
            return false;
        }
        resourceData = file.readAll();
        if (resourceData.isEmpty()) {
            qCWarning(MOXlibarchiveLog) << "File is empty:" << path;
            return false;
        }
        if (archive_read_open_memory(reader, resourceData.constData(), static_cast<size_t>(resourceData.size())) != ARCHIVE_OK) {
            qCWarning(MOXlibarchiveLog) << "Failed to open data:" << MOXlibarchiveDetail::archiveError(reader);
            return false;
        }
        return true;
    }
    // Converted to the encoding Qt uses for local file names, as the C interface takes bytes.
    const QByteArray localName = QFile::encodeName(path);
    if (archive_read_open_filename(reader, localName.constData(), static_cast<size_t>(readBlockSize(path))) != ARCHIVE_OK) {
        qCWarning(MOXlibarchiveLog) << "Failed to open file:" << path << MOXlibarchiveDetail::archiveError(reader);
        return false;
    }
    return true;
}

void logFormat(struct archive *reader)
{
    // Known only after the first header has been read, so extractWithSafety calls this after its
    // first successful header.
    const char *format = archive_format_name(reader);
    if (!format || !*format) {
        return;
    }
    const char *filter = archive_filter_count(reader) > 1 ? archive_filter_name(reader, 0) : nullptr;
    qCDebug(MOXlibarchiveLog) << "Detected format:" << format << "filter:" << (filter ? filter : "none");
}

// --- Statistics ---

MOXCompression::ArchiveStats getArchiveStats(const QString &archivePath)
{
    // Walks the entire archive without writing anything. On damage the counts gathered so far are
    // returned together with readError.
    MOXCompression::ArchiveStats stats;
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        stats.readError = true;
        return stats;
    }
    struct archive_entry *entry = nullptr;
    int status;
    // A warning still delivers a usable entry, so only worse codes end the loop.
    while ((status = archive_read_next_header(reader.handle(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        ++stats.totalEntries;
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            ++stats.directoryCount;
        } else {
            ++stats.fileCount;
            const qint64 size = archive_entry_size(entry);
            // Uses the sizes the archive declares; an entry with no declared size adds 0, so the
            // sum can be lower than what extraction writes.
            stats.totalUncompressedSize += size;
            // Strictly greater, so the first of several equally large files is named, and an
            // archive of empty files names none.
            if (size > stats.largestFileSize) {
                stats.largestFileSize = size;
                stats.largestFileName = MOXlibarchiveDetail::entryPathName(entry);
            }
        }
        // libarchive's error codes are negative and fall with severity, so "less than WARN" means
        // failed or fatal. Setting the status makes the check after the loop report a read error.
        if (archive_read_data_skip(reader.handle()) < ARCHIVE_WARN) {
            status = ARCHIVE_FATAL;
            break;
        }
    }
    if (status != ARCHIVE_EOF) {
        qCWarning(MOXlibarchiveLog) << "Failed to read header:" << MOXlibarchiveDetail::archiveError(reader.handle());
        stats.readError = true;
    }
    qCDebug(MOXlibarchiveLog) << "Archive stats:" << stats.fileCount << "files," << stats.directoryCount << "dirs,"
                              << stats.totalUncompressedSize << "bytes total";
    return stats;
}

// --- Guarded extraction ---

bool extractWithSafety(struct archive *reader, const QString &outputDirectoryPath,
                       const MOXCompression::ProgressCallback &progress, qint64 sourceSize, qint64 maxBytes,
                       const EntryFilter &filter, QSet<QString> *writtenNames)
{
    using namespace MOXlibarchiveDetail;

    // Takes ownership of `reader` and frees it on both exits, so callers pass a released handle
    // and must not use it again.
    struct archive *writer = archive_write_disk_new();
    if (!writer) {
        qCWarning(MOXlibarchiveLog) << "Failed to create archive writer";
        archive_read_free(reader);
        return false;
    }
    // The two secure flags make libarchive itself refuse to write through symlinks or along "..",
    // as a second barrier behind the checks below. The flag against absolute paths can't be used,
    // since entries are rewritten to absolute paths.
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                               | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(writer);

    // Resolved to its physical form because later checks compare it by text with resolved paths; a
    // symlink within the root's own path would make inside paths look outside. The result is empty
    // if the directory doesn't exist, hence the fallback.
    QString root = QFileInfo(outputDirectoryPath).canonicalFilePath();
    if (root.isEmpty()) {
        root = QDir::cleanPath(QFileInfo(outputDirectoryPath).absoluteFilePath());
    }

    // Contains the root from the start, so the root is never listed as created and the rollback
    // leaves it in place.
    QSet<QString> knownDirectories{root};
    QStringList createdFiles;
    QStringList createdDirectories;
    qint64 bytesWritten = 0;
    bool cancelled = false;
    bool limitExceeded = false;
    bool success = true;
    bool formatReported = false;

    struct archive_entry *entry = nullptr;
    while (true) {
        const int headerStatus = archive_read_next_header(reader, &entry);
        if (headerStatus == ARCHIVE_EOF) {
            break;
        }
        if (headerStatus != ARCHIVE_OK && headerStatus != ARCHIVE_WARN) {
            // A damaged or truncated archive is a failure, never the end of the archive.
            qCWarning(MOXlibarchiveLog) << "Failed to read header:" << archiveError(reader);
            success = false;
            break;
        }
        if (headerStatus == ARCHIVE_WARN) {
            qCWarning(MOXlibarchiveLog) << "Header warning:" << archiveError(reader);
        }
        if (!formatReported) {
            logFormat(reader);
            formatReported = true;
        }

        const QString name = entryPathName(entry);
        if (filter) {
            const EntryDecision decision = filter(name);
            if (decision == EntryDecision::Stop) {
                // Stop ends the loop with success intact, which lets a caller quit once it has the
                // entries it wants. Skip needs no reading, as the next header call passes over
                // unread data.
                break;
            }
            if (decision == EntryDecision::Skip) {
                continue;
            }
        }

        const QString targetPath = MOXFileHelper::joinPath(root, name);
        const QString absolutePath = QDir::cleanPath(targetPath);
        // With root "/out", "../etc/x" cleans to "/etc/x" and is refused, while "a/../b" cleans to
        // "/out/b" and passes. A refused entry is left out and does not make the extraction fail.
        if (name.isEmpty() || isAbsoluteName(name) || !isInsideRoot(absolutePath, root)) {
            qCWarning(MOXlibarchiveLog) << "Skipping path traversal attempt:" << name;
            continue;
        }
        if (name.contains(QChar(0))) {
            qCWarning(MOXlibarchiveLog) << "Skipping path with embedded null byte";
            continue;
        }

        const mode_t fileType = archive_entry_filetype(entry);
        if (fileType == AE_IFLNK) {
            const QString linkTarget = entrySymlink(entry);
            if (!linkTarget.isEmpty()) {
                if (isAbsoluteName(linkTarget)) {
                    qCWarning(MOXlibarchiveLog) << "Skipping symlink with absolute target:" << name << "->" << linkTarget;
                    continue;
                }
                // A symlink target counts from the link's own folder: for "/out/a/l", "../b" gives
                // "/out/b" and passes, "../../x" gives "/x" and is skipped. This judges the text
                // alone; links acting together are checked after the loop.
                const QString resolved = QDir::cleanPath(QFileInfo(absolutePath).path() + QLatin1Char('/') + linkTarget);
                if (!isInsideRoot(resolved, root)) {
                    qCWarning(MOXlibarchiveLog) << "Skipping symlink escaping output directory:" << name << "->" << linkTarget;
                    continue;
                }
            }
        } else if (fileType == AE_IFCHR || fileType == AE_IFBLK || fileType == AE_IFIFO || fileType == AE_IFSOCK) {
            // Devices, pipes and sockets hold no file content to extract, and creating them could
            // affect the system.
            qCWarning(MOXlibarchiveLog) << "Skipping special file:" << name;
            continue;
        }

        // A hard link names another entry of the archive; it must stay inside the root too, and
        // it is rewritten to the absolute path so it never resolves against the working directory.
        const QString hardlink = entryHardlink(entry);
        if (!hardlink.isEmpty()) {
            // Unlike a symlink target, a hard link name counts from the archive's root, so it is
            // joined to `root` and not to the entry's folder.
            const QString linkAbsolute = QDir::cleanPath(root + QLatin1Char('/') + hardlink);
            if (isAbsoluteName(hardlink) || !isInsideRoot(linkAbsolute, root) || linkAbsolute == root
                || !hardLinkTargetStaysInside(linkAbsolute, absolutePath, root)) {
                qCWarning(MOXlibarchiveLog) << "Skipping hard link escaping output directory:" << name << "->" << hardlink;
                continue;
            }
            archive_entry_copy_hardlink(entry, QFile::encodeName(linkAbsolute).constData());
        }

        // Fixed modes replace those in the archive, so set-user-id or execute bits aren't carried
        // over and extracted directories stay accessible to their owner.
        if (fileType == AE_IFDIR) {
            archive_entry_set_perm(entry, 0755);
        } else if (fileType == AE_IFREG) {
            archive_entry_set_perm(entry, 0644);
        }
        // The writer gets the very path that was checked, independent of the working directory.
        archive_entry_copy_pathname(entry, QFile::encodeName(absolutePath).constData());

        // Done before the header is written because libarchive would create missing parents
        // itself, and those would be missing from the rollback list.
        ensureParentDirectories(absolutePath, root, knownDirectories, createdDirectories);

        const int writeStatus = archive_write_header(writer, entry);
        // A failed header ends the whole extraction; the entry hasn't been recorded as created at
        // this point.
        if (writeStatus < ARCHIVE_WARN) {
            qCWarning(MOXlibarchiveLog) << "Failed to write header for" << absolutePath << ":" << archiveError(writer);
            success = false;
            break;
        }
        if (writeStatus == ARCHIVE_WARN) {
            qCWarning(MOXlibarchiveLog) << "Header written with warning for" << absolutePath << ":" << archiveError(writer);
        }

        if (writtenNames) {
            writtenNames->insert(name);
        }
        // Recorded before any data is written, so a file cut short by a cancel or the size limit
        // is removed as well.
        if (fileType != AE_IFDIR) {
            createdFiles.append(absolutePath);
        } else if (!knownDirectories.contains(absolutePath)) {
            createdDirectories.append(absolutePath);
            knownDirectories.insert(absolutePath);
        }

        // A regular file whose size isn't declared, as in some streamed archives, still has to be
        // read; its size reads as 0 and would otherwise leave it empty.
        const bool hasData = archive_entry_size(entry) > 0 || (fileType == AE_IFREG && !archive_entry_size_is_set(entry));
        if (hasData) {
            const void *block = nullptr;
            size_t blockSize = 0;
            la_int64_t offset = 0;
            while (true) {
                // The block belongs to libarchive and is valid only until the next read. The
                // offset can jump forward in sparse files, so it is passed on to the writer.
                const int dataStatus = archive_read_data_block(reader, &block, &blockSize, &offset);
                if (dataStatus == ARCHIVE_EOF) {
                    break;
                }
                if (dataStatus != ARCHIVE_OK) {
                    qCWarning(MOXlibarchiveLog) << "Failed to read data:" << archiveError(reader);
                    success = false;
                    break;
                }
                // Tested before writing and summed over all entries, using real block sizes and
                // not declared ones. With a limit of 100 and 90 written, a block of 20 makes 110
                // and is refused. A limit of 0 or less turns the check off.
                if (maxBytes > 0 && bytesWritten + static_cast<qint64>(blockSize) > maxBytes) {
                    qCWarning(MOXlibarchiveLog) << "Size limit exceeded:" << maxBytes << "bytes";
                    limitExceeded = true;
                    success = false;
                    break;
                }
                if (archive_write_data_block(writer, block, blockSize, offset) != ARCHIVE_OK) {
                    qCWarning(MOXlibarchiveLog) << "Failed to write data:" << archiveError(writer);
                    success = false;
                    break;
                }
                bytesWritten += static_cast<qint64>(blockSize);
                // Index -1 gives the bytes consumed from the source as stored, which matches
                // sourceSize; progress thus measures input read, not output written.
                if (progress && !progress(archive_filter_bytes(reader, -1), sourceSize)) {
                    qCDebug(MOXlibarchiveLog) << "Extraction cancelled by user";
                    cancelled = true;
                    success = false;
                    break;
                }
            }
            // The inner break leaves only the data loop; this one ends the extraction.
            if (!success) {
                break;
            }
        }

        if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
            qCWarning(MOXlibarchiveLog) << "Failed to finish entry:" << archiveError(writer);
            success = false;
            break;
        }
    }

    // Closing the writer also applies work it puts off, such as directory times, so it happens
    // before links are judged and files removed.
    archive_read_free(reader);
    archive_write_free(writer);

    // A link that stays inside by its own text can still lead outside through other links of the
    // same archive (a link to ".." used as a step of another link), and a hard link to a symlink
    // is a symlink too. Judge every entry that is a link on disk by where it leads now that all
    // are in place, and remove those that leave the root.
    for (const QString &link : std::as_const(createdFiles)) {
        if (!QFileInfo(link).isSymLink()) {
            continue;
        }
        // With "d/up" linking to "..", a link "x" to "d/up/../y" reads as "/out/d/y" by its text.
        // On disk "d/up" is "/out", its parent is "/", and "x" leads to "/y", so it is removed.
        const QString leadsTo = physicalPath(link);
        if (leadsTo.isEmpty() || !isInsideRoot(leadsTo, root)) {
            qCWarning(MOXlibarchiveLog) << "Removing symlink escaping output directory:" << link;
            QFile::remove(link);
        }
    }

    // Only a cancel or the size limit undoes the output here. After a read or write error the
    // files written so far remain, and extractArchiveAtomic discards its staging directory itself.
    if (cancelled || limitExceeded) {
        for (const QString &file : std::as_const(createdFiles)) {
            QFile::remove(file);
        }
        // Parents were recorded before their children, so the reverse order empties each directory
        // before its turn. rmdir removes only empty directories, so one holding other files
        // survives.
        for (auto it = createdDirectories.crbegin(); it != createdDirectories.crend(); ++it) {
            QDir().rmdir(*it);
        }
    }
    return success;
}

bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath,
                    const MOXCompression::ProgressCallback &progress, qint64 maxBytes)
{
    // Comes first because the space check and the canonical root both refer to this directory.
    if (!MOXFileHelper::ensureDirectoryExists(outputDirectoryPath)) {
        qCWarning(MOXlibarchiveLog) << "Failed to create output directory:" << outputDirectoryPath;
        return false;
    }
    // A full pass before writing means a damaged archive is found before any output appears, at
    // the cost of reading it twice.
    const MOXCompression::ArchiveStats stats = getArchiveStats(archivePath);
    if (stats.readError) {
        qCWarning(MOXlibarchiveLog) << "Archive is corrupt or unreadable:" << archivePath;
        return false;
    }
    // Skipped when the declared total is 0, as for archives of empty files or without declared
    // sizes.
    if (stats.totalUncompressedSize >= 1
        && !MOXFileHelper::hasSufficientDiskSpace(outputDirectoryPath, stats.totalUncompressedSize, 1.1)) {
        return false;
    }
    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        return false;
    }
    const qint64 sourceSize = reader.sourceSize();
    // `reader` stays in scope during the call, which keeps the bytes of a resource archive alive
    // for the released handle.
    return extractWithSafety(reader.release(), outputDirectoryPath, progress, sourceSize, maxBytes);
}

bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const MOXCompression::ProgressCallback &progress, qint64 maxBytes)
{
    using namespace MOXlibarchiveDetail;

    // Cleaning drops a trailing slash, so "/data/out/" yields the name "out". For "/" the name is
    // empty and the call is refused, because there is no parent to stage in.
    const QFileInfo outputInfo(QDir::cleanPath(outputDirectoryPath));
    const QString outputName = outputInfo.fileName();
    if (outputDirectoryPath.isEmpty() || outputName.isEmpty() || outputName == QLatin1String("..")) {
        qCWarning(MOXlibarchiveLog) << "Invalid output directory path:" << outputDirectoryPath;
        return false;
    }
    const QString outputPath = outputInfo.absoluteFilePath();
    const QString parent = outputInfo.absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) {
        qCWarning(MOXlibarchiveLog) << "Failed to create output parent directory:" << parent;
        return false;
    }

    const MOXCompression::ArchiveStats stats = getArchiveStats(archivePath);
    // An archive without entries is refused here, so it can't replace an existing directory with
    // an empty one.
    if (stats.totalEntries == 0 || stats.readError) {
        qCWarning(MOXlibarchiveLog) << "Archive is empty or invalid:" << archivePath;
        return false;
    }
    if (stats.totalUncompressedSize >= 1
        && !MOXFileHelper::hasSufficientDiskSpace(outputPath, stats.totalUncompressedSize * 2, 1.1)) {
        return false;
    }

    // Staged beside the output so both are normally on one file system, where the final step is a
    // rename and not a copy.
    QTemporaryDir staging(MOXFileHelper::joinPath(parent, outputName + QLatin1String(".mox_stage_XXXXXX")));
    // Automatic removal is off because the directory is to become the output; each failure path
    // after its creation therefore removes it explicitly.
    staging.setAutoRemove(false);
    if (!staging.isValid()) {
        qCWarning(MOXlibarchiveLog) << "Failed to create staging directory:" << staging.errorString();
        return false;
    }
    const QString stagingPath = staging.path();
    qCDebug(MOXlibarchiveLog) << "Atomic extraction: staging to" << stagingPath;

    ArchiveReader reader;
    if (!reader.open(archivePath, ReadMode::AllFormats)) {
        removePathSafely(stagingPath);
        return false;
    }
    const qint64 sourceSize = reader.sourceSize();
    if (!extractWithSafety(reader.release(), stagingPath, progress, sourceSize, maxBytes)) {
        qCDebug(MOXlibarchiveLog) << "Staged extraction failed, cleaning up";
        removePathSafely(stagingPath);
        return false;
    }

    // Stays empty when there was no earlier output; the commit and rollback steps below rely on
    // that.
    QString backupPath;
    const QFileInfo existing(outputPath);
    // isSymLink() also catches a dangling link, for which exists() is false; it then fails the
    // directory test and the call stops.
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isDir()) {
            qCWarning(MOXlibarchiveLog) << "Output path exists and is not a directory:" << outputPath;
            removePathSafely(stagingPath);
            return false;
        }
        // The backup name is reserved by an empty directory that the rename then replaces, so
        // no other process can take the name in between.
        QTemporaryDir placeholder(MOXFileHelper::joinPath(parent, outputName + QLatin1String(".mox_backup_XXXXXX")));
        placeholder.setAutoRemove(false);
        if (!placeholder.isValid()) {
            qCWarning(MOXlibarchiveLog) << "Failed to create backup directory placeholder:" << placeholder.errorString();
            removePathSafely(stagingPath);
            return false;
        }
        backupPath = placeholder.path();
        // From here until the next rename the output path doesn't exist. If this move fails, the
        // old output is still in place and only the placeholder and staging have to go.
        if (!renameReplacingEmpty(outputPath, backupPath)) {
            qCWarning(MOXlibarchiveLog) << "Failed to move existing output to backup:" << outputPath;
            QDir().rmdir(backupPath);
            removePathSafely(stagingPath);
            return false;
        }
    }

    // The commit step: the complete new directory appears under the output path in one rename.
    if (!renameReplacingEmpty(stagingPath, outputPath)) {
        qCWarning(MOXlibarchiveLog) << "Failed to commit staged extraction for" << outputPath;
        removePathSafely(stagingPath);
        // Puts the old output back. If that fails too, its content remains on disk under the
        // backup name.
        if (!backupPath.isEmpty() && !renameReplacingEmpty(backupPath, outputPath)) {
            qCWarning(MOXlibarchiveLog) << "Failed to rollback backup for" << outputPath;
        }
        return false;
    }
    // The old output is deleted only after the commit. A failure here leaves a stray backup but
    // doesn't change the result, as the new output is already in place.
    if (!backupPath.isEmpty()) {
        removePathSafely(backupPath);
    }
    qCDebug(MOXlibarchiveLog) << "Atomic extraction committed:" << outputPath;
    return true;
}

} // namespace MOXlibarchive
