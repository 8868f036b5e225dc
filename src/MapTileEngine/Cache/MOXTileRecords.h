#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <limits>

/// The download state of one tile of an offline set (the values stored in TilesDownload.state).
enum class TileDownloadState : int {
    Pending = 0,     ///< still to fetch
    Downloading = 1, ///< handed out in a batch
    Failed = 2,
    Complete = 3,    ///< only a request: the tile's row is deleted
};

inline constexpr quint64 kMOXDefaultTileSet = std::numeric_limits<quint64>::max();

/// One tile of a set's download list.
struct MOXTile
{
    int x = 0;
    int y = 0;
    int z = 0;
    quint64 setId = kMOXDefaultTileSet;
    QString hash;
    int type = -1; ///< the provider's map id
};

/// One cached tile with its bytes.
struct MOXCacheTile
{
    MOXCacheTile() = default;
    MOXCacheTile(const QString &hash_, const QByteArray &img_, const QString &format_, const QString &type_,
                 quint64 setId_ = kMOXDefaultTileSet)
        : setId(setId_), hash(hash_), img(img_), format(format_), type(type_)
    {
    }

    quint64 setId = kMOXDefaultTileSet; ///< the default set when not given
    QString hash;
    QByteArray img;
    QString format;
    QString type; ///< the provider type name
};

Q_DECLARE_METATYPE(MOXTile)
Q_DECLARE_METATYPE(MOXTile *)
Q_DECLARE_METATYPE(MOXCacheTile)
Q_DECLARE_METATYPE(MOXCacheTile *)
