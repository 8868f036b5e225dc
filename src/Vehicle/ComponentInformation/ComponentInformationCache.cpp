/*
 * Recency is one running counter: each hit or insert takes the next number, stores it in the
 * entry's meta file and files the tag under it in a sorted map, so the lowest key is the next
 * entry to evict. The constructor rebuilds the map and the counter from the folder before a lookup
 * can run. After that, access renumbers an entry, insert adds one, and both the constructor and
 * insert finish by trimming to the limit. Map, counter and entry count have no lock, so calls must
 * not overlap between threads.
 */
#include "ComponentInformationCache.h"

#include "MOXFileHelper.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>

MOX_LOGGING_CATEGORY(ComponentInformationCacheLog, "ComponentInformation.ComponentInformationCache")

namespace ComponentInformationCacheDetail {

// Size of the whole record: 4 bytes magic, 4 bytes version, 8 bytes counter. The offsets 0, 4 and
// 8 in decode, encode and access depend on this layout.
constexpr qint64 metaSize = 16;

struct Meta {
    uint32_t magic = 0;
    uint32_t version = 0;
    quint64 counter = 0;
};

// Reads 16 bytes without a length check, so the caller must compare the size with metaSize first.
// Magic and version are returned unchecked; _initializeDirectory judges them.
Meta decode(const QByteArray &bytes)
{
    Meta meta;
    meta.magic = qFromLittleEndian<uint32_t>(bytes.constData());
    meta.version = qFromLittleEndian<uint32_t>(bytes.constData() + 4);
    meta.counter = qFromLittleEndian<quint64>(bytes.constData() + 8);
    return meta;
}

// Fixes the byte order so that the file reads the same on every host: counter 5 is stored as byte
// 5 at offset 8 followed by seven zero bytes. The returned array holds its own copy of the local
// buffer.
QByteArray encode(quint64 counter)
{
    char bytes[metaSize];
    qToLittleEndian<uint32_t>(ComponentInformationCache::metaMagic, bytes);
    qToLittleEndian<uint32_t>(ComponentInformationCache::metaVersion, bytes + 4);
    qToLittleEndian<quint64>(counter, bytes + 8);
    return QByteArray(bytes, metaSize);
}

} // namespace ComponentInformationCacheDetail

ComponentInformationCache::ComponentInformationCache(const QDir &directory, int maxNumFiles)
    : _dir(directory)
    , _maxNumFiles(maxNumFiles)
{
    _initializeDirectory();
}

ComponentInformationCache::~ComponentInformationCache() = default;

ComponentInformationCache *ComponentInformationCache::defaultInstance()
{
    // Lives until the process ends; all vehicles share it.
    static ComponentInformationCache *instance =
        new ComponentInformationCache(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/MOXCompInfoCache")));
    return instance;
}

// Rebuilds the in-memory state from the files. The folder must belong to this cache alone, because
// a file in it that ends in neither .meta nor .cache is deleted, hidden ones included. Subfolders
// are not entered.
void ComponentInformationCache::_initializeDirectory()
{
    using namespace ComponentInformationCacheDetail;
    // A failure is only logged: the scan then finds nothing, and insert tries again to create the
    // folder.
    if (!MOXFileHelper::ensureDirectoryExists(_dir.absolutePath())) {
        qCWarning(ComponentInformationCacheLog) << "Failed to create dir" << _dir.absolutePath();
    }
    QDirIterator it(_dir.absolutePath(), QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".meta"))) {
            // Dropping the 5 characters of ".meta" gives the shared stem, so "a.meta" leads to
            // "a.cache".
            const QString partner = path.left(path.length() - 5) + QStringLiteral(".cache");
            QFile metaFile(path);
            bool valid = false;
            Meta meta;
            if (metaFile.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = metaFile.read(metaSize);
                if (bytes.size() == metaSize) {
                    meta = decode(bytes);
                    // The header must match and the data file must exist; otherwise both halves
                    // are removed, so that a later lookup cannot return a file in an unknown
                    // state.
                    valid = (meta.magic == metaMagic) && (meta.version == metaVersion) && QFile::exists(partner);
                }
                metaFile.close();
            }
            if (valid) {
                const QString tag = QFileInfo(path).completeBaseName();
                _cachedFiles[meta.counter] = tag;
                qCDebug(ComponentInformationCacheLog) << "Found cached file:counter" << path << meta.counter;
                // Keeps the next number above every number found: with counters 3 and 7 on disk it
                // ends at 8, whatever order the files are listed in.
                if (meta.counter >= _nextAccessCounter) {
                    _nextAccessCounter = meta.counter + 1;
                }
            } else {
                qCWarning(ComponentInformationCacheLog) << "Validation failed, removing cache files" << path;
                (void) QFile::remove(path);
                (void) QFile::remove(partner);
            }
        } else if (!path.endsWith(QStringLiteral(".cache"))) {
            (void) QFile::remove(path);
        }
    }
    _numberOfEntries = static_cast<int>(_cachedFiles.count());
    // Needed at start as well, since the folder may hold more entries than the limit given this
    // time.
    _removeOldEntries();
}

QString ComponentInformationCache::access(const QString &fileTag)
{
    using namespace ComponentInformationCacheDetail;
    const QString metaFileName = _metaFileName(fileTag);
    const QString cacheFileName = _cacheFileName(fileTag);
    // Both halves must be present for a hit; the disk decides here, not the map.
    if (!QFile::exists(metaFileName) || !QFile::exists(cacheFileName)) {
        qCDebug(ComponentInformationCacheLog) << "Cache miss for" << fileTag;
        return QString();
    }
    qCDebug(ComponentInformationCacheLog) << "Cache hit for" << fileTag;
    bool previousKnown = false;
    quint64 previous = 0;
    QFile metaFile(metaFileName);
    if (!metaFile.open(QIODevice::ReadWrite)) {
        qCWarning(ComponentInformationCacheLog) << "Failed to open" << metaFileName << metaFile.errorString();
    } else {
        const QByteArray bytes = metaFile.read(metaSize);
        if (bytes.size() == metaSize) {
            // The old number is the entry's key in the map, and the meta file is where it can be
            // looked up by tag.
            previous = decode(bytes).counter;
            previousKnown = true;
            QByteArray updated = bytes;
            qToLittleEndian<quint64>(_nextAccessCounter, updated.data() + 8);
            // The read left the position at byte 16, so without the seek the record would be
            // appended instead of overwritten. Only the counter bytes differ; magic and version
            // are written back as read.
            if (!metaFile.seek(0) || (metaFile.write(updated) != metaSize)) {
                qCWarning(ComponentInformationCacheLog) << "Meta write failed" << metaFileName << metaFile.errorString();
            }
        } else {
            qCWarning(ComponentInformationCacheLog) << "Meta read failed" << metaFileName << metaFile.errorString();
        }
        metaFile.close();
    }
    if (previousKnown) {
        // The old key has to go, or the tag would stay listed under a low number and be evicted
        // although it was just used. With old number 3 and next number 8, key 3 is replaced by key
        // 8 and the next number becomes 9. The entry count stays the same.
        _cachedFiles.remove(previous);
    }
    _cachedFiles[_nextAccessCounter] = fileTag;
    ++_nextAccessCounter;
    return cacheFileName;
}

bool ComponentInformationCache::_writeMeta(const QString &metaFileName, quint64 counter) const
{
    QFile metaFile(metaFileName);
    if (!metaFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(ComponentInformationCacheLog) << "Failed to open" << metaFileName << metaFile.errorString();
        return false;
    }
    if (metaFile.write(ComponentInformationCacheDetail::encode(counter)) != ComponentInformationCacheDetail::metaSize) {
        qCWarning(ComponentInformationCacheLog) << "Meta write failed" << metaFileName << metaFile.errorString();
        return false;
    }
    return true;
}

QString ComponentInformationCache::insert(const QString &fileTag, const QString &fileName)
{
    const QString metaFileName = _metaFileName(fileTag);
    const QString cacheFileName = _cacheFileName(fileTag);
    // The first file stored under a tag wins: the new one is deleted and the caller gets the
    // existing path, so fileName is gone in this case too.
    if (QFile::exists(metaFileName) || QFile::exists(cacheFileName)) {
        qCDebug(ComponentInformationCacheLog) << "Not inserting, entry already exists" << fileTag;
        (void) QFile::remove(fileName);
        return cacheFileName;
    }
    // The folder may have been removed since start (a cache clean-up by the user).
    (void) _dir.mkpath(QStringLiteral("."));
    QFile source(fileName);
    // A rename avoids copying the data; the explicit copy is the second attempt. If that fails as
    // well, the function returns before counter, map and count are touched.
    if (!source.rename(cacheFileName)) {
        qCDebug(ComponentInformationCacheLog) << "File rename failed from:to" << fileName << cacheFileName << source.errorString();
        if (!QFile::copy(fileName, cacheFileName)) {
            qCWarning(ComponentInformationCacheLog) << "File copy failed from:to" << fileName << cacheFileName << source.errorString();
            return QString();
        }
        // A source that cannot be deleted does not undo the insert, because the cached copy is
        // already complete.
        if (!QFile::remove(fileName)) {
            qCWarning(ComponentInformationCacheLog) << "File remove failed after copy for" << fileName;
        }
    }
    (void) _writeMeta(metaFileName, _nextAccessCounter);
    _cachedFiles[_nextAccessCounter] = fileTag;
    ++_nextAccessCounter;
    ++_numberOfEntries;
    // Must follow the count update. With a limit of 50, the 51st entry raises the count to 51 and
    // one entry is dropped; the new one has the highest key and so is last in line.
    _removeOldEntries();
    return cacheFileName;
}

void ComponentInformationCache::_removeOldEntries()
{
    // The second condition protects begin() and the dereference below when the map runs out before
    // the count reaches the limit.
    while ((_numberOfEntries > _maxNumFiles) && !_cachedFiles.isEmpty()) {
        // QMap sorts by key, so the first element carries the lowest counter, the longest unused
        // entry.
        const auto oldest = _cachedFiles.begin();
        qCDebug(ComponentInformationCacheLog) << "Removing cache entry num:counter:file" << _numberOfEntries << oldest.key() << oldest.value();
        (void) QFile::remove(_metaFileName(oldest.value()));
        (void) QFile::remove(_cacheFileName(oldest.value()));
        // Erased only after both file names have been built, since the iterator is invalid from
        // here on.
        _cachedFiles.erase(oldest);
        --_numberOfEntries;
    }
}
