#include "MOXMapUrlEngine.h"
#include "MapProviderFamilies.h"

MOX_LOGGING_CATEGORY(MOXMapUrlEngineLog, "QtLocationPlugin.MOXMapUrlEngine")

namespace MOXMapUrlEngineDetail {

QList<SharedMapProvider> buildProviderList()
{
    // Construction order is the map id order.
    QList<SharedMapProvider> list;
    list.reserve(41);
    list.append(std::make_shared<const GoogleStreetMapProvider>());
    list.append(std::make_shared<const GoogleSatelliteMapProvider>());
    list.append(std::make_shared<const GoogleTerrainMapProvider>());
    list.append(std::make_shared<const GoogleHybridMapProvider>());
    list.append(std::make_shared<const GoogleLabelsMapProvider>());
    list.append(std::make_shared<const BingRoadMapProvider>());
    list.append(std::make_shared<const BingSatelliteMapProvider>());
    list.append(std::make_shared<const BingHybridMapProvider>());
    list.append(std::make_shared<const TianDiTuRoadProvider>());
    list.append(std::make_shared<const TianDiTuSatelliteProvider>());
    list.append(std::make_shared<const StatkartTopoMapProvider>());
    list.append(std::make_shared<const StatkartBaseMapProvider>());
    list.append(std::make_shared<const SvalbardMapProvider>());
    list.append(std::make_shared<const EniroMapProvider>());
    list.append(std::make_shared<const EsriWorldStreetMapProvider>());
    list.append(std::make_shared<const EsriWorldSatelliteMapProvider>());
    list.append(std::make_shared<const EsriTerrainMapProvider>());
    list.append(std::make_shared<const MapboxStreetMapProvider>());
    list.append(std::make_shared<const MapboxLightMapProvider>());
    list.append(std::make_shared<const MapboxDarkMapProvider>());
    list.append(std::make_shared<const MapboxSatelliteMapProvider>());
    list.append(std::make_shared<const MapboxHybridMapProvider>());
    list.append(std::make_shared<const MapboxStreetsBasicMapProvider>());
    list.append(std::make_shared<const MapboxOutdoorsMapProvider>());
    list.append(std::make_shared<const MapboxBrightMapProvider>());
    list.append(std::make_shared<const MapboxCustomMapProvider>());
    list.append(std::make_shared<const MapQuestMapMapProvider>());
    list.append(std::make_shared<const MapQuestSatMapProvider>());
    list.append(std::make_shared<const VWorldStreetMapProvider>());
    list.append(std::make_shared<const VWorldSatMapProvider>());
    list.append(std::make_shared<const JapanStdMapProvider>());
    list.append(std::make_shared<const JapanSeamlessMapProvider>());
    list.append(std::make_shared<const JapanAnaglyphMapProvider>());
    list.append(std::make_shared<const JapanSlopeMapProvider>());
    list.append(std::make_shared<const JapanReliefMapProvider>());
    list.append(std::make_shared<const LINZBasemapMapProvider>());
    list.append(std::make_shared<const OpenStreetMapProvider>());
    list.append(std::make_shared<const OpenAIPMapProvider>());
    list.append(std::make_shared<const CustomURLMapProvider>());
    list.append(std::make_shared<const CopernicusElevationProvider>());
    list.append(std::make_shared<const TerrariumElevationProvider>());
    return list;
}

// Built during the static pass, before anything else can construct a provider.
[[maybe_unused]] const bool providerListBuilt = !MOXMapUrlEngine::providers().isEmpty();

SharedMapProvider providerWithId(int mapId)
{
    const QList<SharedMapProvider> &list = MOXMapUrlEngine::providers();
    // Ids are 1 to 41 in list order; the check keeps the lookup right if that ever changed.
    if ((mapId >= 1) && (mapId <= list.size()) && (list.at(mapId - 1)->mapId() == mapId)) {
        return list.at(mapId - 1);
    }
    for (const SharedMapProvider &provider : list) {
        if (provider->mapId() == mapId) {
            return provider;
        }
    }
    return nullptr;
}

SharedMapProvider providerWithType(QStringView type)
{
    for (const SharedMapProvider &provider : MOXMapUrlEngine::providers()) {
        if (provider->providerType() == type) {
            return provider;
        }
    }
    return nullptr;
}

} // namespace MOXMapUrlEngineDetail

using namespace MOXMapUrlEngineDetail;

namespace MOXMapUrlEngine {

const QList<SharedMapProvider> &providers()
{
    static const QList<SharedMapProvider> list = buildProviderList();
    return list;
}

QString getProviderTypeFromId(int mapId)
{
    if (mapId == -1) {
        return QString();
    }
    const SharedMapProvider provider = providerWithId(mapId);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "map id not found:" << mapId;
        return QString();
    }
    return provider->providerType();
}

SharedMapProvider getMapProviderFromId(int mapId)
{
    if (mapId == -1) {
        return nullptr;
    }
    const SharedMapProvider provider = providerWithId(mapId);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "provider not found from id:" << mapId;
    }
    return provider;
}

SharedMapProvider getMapProviderFromProviderType(QStringView type)
{
    if (type.isEmpty()) {
        return nullptr;
    }
    const SharedMapProvider provider = providerWithType(type);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "type not found:" << type;
    }
    return provider;
}

int getProviderTypeId(QStringView type)
{
    if (type.isEmpty()) {
        return -1;
    }
    const SharedMapProvider provider = providerWithType(type);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "type not found:" << type;
        return -1;
    }
    return provider->mapId();
}

int getMapIdFromProviderType(QStringView type)
{
    const SharedMapProvider provider = providerWithType(type);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "provider not found for type:" << type;
        return -1;
    }
    return provider->mapId();
}

QStringList getElevationProviderTypes()
{
    QStringList types;
    for (const SharedMapProvider &provider : providers()) {
        if (provider->isElevationProvider()) {
            types.append(provider->providerType());
        }
    }
    return types;
}

QString getProviderTypeFromHash(QStringView tileHash)
{
    bool ok = false;
    int mapId = tileHash.left(10).toInt(&ok);
    if (!ok) {
        mapId = 0;
    }
    const SharedMapProvider provider = providerWithId(mapId);
    if (!provider) {
        qCWarning(MOXMapUrlEngineLog) << "provider not found from hash:" << mapId;
        return QString();
    }
    return provider->providerType();
}

QString tileHash(int mapId, int x, int y, int zoom)
{
    return QString::asprintf("%010d%08d%08d%03d", mapId, x, y, zoom);
}

} // namespace MOXMapUrlEngine
