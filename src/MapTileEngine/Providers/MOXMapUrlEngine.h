#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXMapUrlEngineLog)

class MapProvider;
using SharedMapProvider = std::shared_ptr<const MapProvider>;

/// The table of every map and elevation provider, built once before main and never changed,
/// and the lookups by map id, provider type and tile hash. The table order fixes the map ids
/// (1 to 41), which are part of every cached tile's hash: never reorder it.
namespace MOXMapUrlEngine {

const QList<SharedMapProvider> &providers();

QString getProviderTypeFromId(int mapId);
SharedMapProvider getMapProviderFromId(int mapId);
SharedMapProvider getMapProviderFromProviderType(QStringView type);
int getProviderTypeId(QStringView type);
int getMapIdFromProviderType(QStringView type);
QStringList getElevationProviderTypes();
QString getProviderTypeFromHash(QStringView tileHash);

/// The tile hash "%010d%08d%08d%03d" of map id, x, y and zoom.
QString tileHash(int mapId, int x, int y, int zoom);

} // namespace MOXMapUrlEngine
