#pragma once

// The process-wide store of downloaded component metadata files: a least-recently-used cache of
// at most 50 files on disk, keyed by a tag that holds the file's CRC and metadata type, so that a
// file whose CRC is known is fetched only once. Each entry is the file ("<tag>.cache") and a
// 16-byte meta file ("<tag>.meta": magic, version and access counter, little-endian) from which
// the recency order is rebuilt at the next start.

#include "MOXLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

MOX_DECLARE_LOGGING_CATEGORY(ComponentInformationCacheLog)

class ComponentInformationCache : public QObject
{
    Q_OBJECT

public:
    static constexpr uint32_t metaMagic = 0x9A9CAD0E;
    static constexpr uint32_t metaVersion = 0;
    static constexpr int defaultMaxNumFiles = 50;

    ComponentInformationCache(const QDir &directory, int maxNumFiles = defaultMaxNumFiles);
    ~ComponentInformationCache() override;

    /// The cache shared by every vehicle ("MOXCompInfoCache" in the user's cache location),
    /// created on first use.
    static ComponentInformationCache *defaultInstance();

    /// The cached file of the tag (marked as used now), or an empty string on a miss.
    QString access(const QString &fileTag);
    /// Moves the file into the cache under the tag and returns the cached copy's path (use it in
    /// place of fileName from then on); empty when the file could not be moved.
    QString insert(const QString &fileTag, const QString &fileName);

    const QDir &directory() const { return _dir; }
    int numberOfEntries() const { return _numberOfEntries; }
    quint64 nextAccessCounter() const { return _nextAccessCounter; }

private:
    void _initializeDirectory();
    void _removeOldEntries();
    QString _metaFileName(const QString &fileTag) const { return _dir.filePath(fileTag + QStringLiteral(".meta")); }
    QString _cacheFileName(const QString &fileTag) const { return _dir.filePath(fileTag + QStringLiteral(".cache")); }
    bool _writeMeta(const QString &metaFileName, quint64 counter) const;

    QDir _dir;
    int _maxNumFiles = defaultMaxNumFiles;
    quint64 _nextAccessCounter = 0;
    int _numberOfEntries = 0;
    QMap<quint64, QString> _cachedFiles;
};
