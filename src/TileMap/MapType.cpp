#include "MapType.h"

MapType::MapType(const QString &name, int style, int mapId, bool elevation, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _style(style)
    , _mapId(mapId)
    , _elevation(elevation)
{
}
