#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <list>

/// The tiles read from the cache database most recently, kept in memory so that a map showing
/// the same area again is answered without a database read. Bounded by the bytes of the tiles
/// it holds (least recently used go first). It never holds a tile the database does not hold:
/// its owner removes tiles from it whenever they are deleted from the database and clears it
/// whenever the file is reopened, reset or imported. Used on one thread only.
class MOXTileMemoryCache
{
public:
    /// About 2000 tiles of common map imagery: a few screens at several zoom levels.
    static constexpr qint64 kDefaultByteLimit = 32 * 1024 * 1024;

    struct Tile
    {
        QByteArray bytes;
        QString format;
        QString type; ///< the provider type name
    };

    explicit MOXTileMemoryCache(qint64 byteLimit = kDefaultByteLimit);

    /// The tile stored under the hash (and marks it as used), or null. The pointer is valid
    /// until the cache is next changed.
    const Tile *find(const QString &hash);
    /// Stores a tile read from the database row tileID. A tile larger than the limit is not kept.
    void insert(const QString &hash, qint64 tileID, const Tile &tile);
    /// Forgets the tiles of these database rows.
    void removeTileIds(const QList<qint64> &tileIds);
    void clear();

    qint64 byteLimit() const { return _byteLimit; }
    qint64 bytes() const { return _bytes; }
    int count() const { return int(_byHash.size()); }

private:
    struct Entry
    {
        QString hash;
        qint64 tileID = 0;
        Tile tile;
        qint64 cost = 0;
    };
    using EntryList = std::list<Entry>;

    static qint64 _costOf(const QString &hash, const Tile &tile);
    void _erase(EntryList::iterator it);

    qint64 _byteLimit;
    qint64 _bytes = 0;
    EntryList _entries; ///< most recently used first
    QHash<QString, EntryList::iterator> _byHash;
    QHash<qint64, EntryList::iterator> _byTileId;
};
