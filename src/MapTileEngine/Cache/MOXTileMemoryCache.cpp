/*
 * Keeps recently read tiles in a list ordered by use, with two hash indexes holding iterators into
 * it. An insert evicts from the tail until the new tile fits, and every single removal goes
 * through _erase, which keeps list, indexes and byte count in step.
 */
#include "MOXTileMemoryCache.h"

MOXTileMemoryCache::MOXTileMemoryCache(qint64 byteLimit)
    : _byteLimit(qMax<qint64>(byteLimit, 0))
{
}

qint64 MOXTileMemoryCache::_costOf(const QString &hash, const Tile &tile)
{
    // The image bytes plus what the entry itself takes (texts, list and index nodes), so that a
    // flood of tiny tiles is bounded as well.
    constexpr qint64 kEntryOverhead = 160;
    // 20000 image bytes with 42 characters of text cost 20000 + 84 + 160 = 20244.
    return tile.bytes.size() + ((hash.size() + tile.format.size() + tile.type.size()) * qint64(sizeof(QChar))) + kEntryOverhead;
}

const MOXTileMemoryCache::Tile *MOXTileMemoryCache::find(const QString &hash)
{
    const auto found = _byHash.constFind(hash);
    if (found == _byHash.cend()) {
        return nullptr;
    }
    const EntryList::iterator it = found.value();
    if (it != _entries.begin()) {
        // Splicing relinks the node without copying it, so the iterators in both indexes stay
        // valid.
        _entries.splice(_entries.begin(), _entries, it);
    }
    return &it->tile;
}

void MOXTileMemoryCache::insert(const QString &hash, qint64 tileID, const Tile &tile)
{
    const auto existing = _byHash.constFind(hash);
    if (existing != _byHash.cend()) {
        // Done before the size check, so an oversized replacement still drops the old tile.
        _erase(existing.value());
    }
    const qint64 cost = _costOf(hash, tile);
    if (cost > _byteLimit) {
        return;
    }
    while (!_entries.empty() && ((_bytes + cost) > _byteLimit)) {
        _erase(std::prev(_entries.end()));
    }
    _entries.push_front(Entry{hash, tileID, tile, cost});
    _byHash.insert(hash, _entries.begin());
    _byTileId.insert(tileID, _entries.begin());
    _bytes += cost;
}

void MOXTileMemoryCache::removeTileIds(const QList<qint64> &tileIds)
{
    if (_entries.empty()) {
        return;
    }
    for (const qint64 id : tileIds) {
        const auto found = _byTileId.constFind(id);
        if (found != _byTileId.cend()) {
            _erase(found.value());
        }
    }
}

void MOXTileMemoryCache::clear()
{
    _entries.clear();
    _byHash.clear();
    _byTileId.clear();
    _bytes = 0;
}

void MOXTileMemoryCache::_erase(EntryList::iterator it)
{
    _bytes -= it->cost;
    _byHash.remove(it->hash);
    const auto byId = _byTileId.constFind(it->tileID);
    // A later insert with the same tileID may have taken over this index slot, which must then
    // stay.
    if ((byId != _byTileId.cend()) && (byId.value() == it)) {
        _byTileId.erase(byId);
    }
    _entries.erase(it);
}
