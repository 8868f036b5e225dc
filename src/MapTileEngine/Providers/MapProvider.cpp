#include "MapProvider.h"
#include "MapProviderSettings.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QReadWriteLock>

#include <atomic>
#include <cmath>
#include <numbers>

MOX_LOGGING_CATEGORY(MapProviderLog, "QtLocationPlugin.MapProvider")

namespace MapProviderDetail {

std::atomic<int> &mapIdCounter()
{
    static std::atomic<int> counter{1};
    return counter;
}

QString systemLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty()) {
        return QStringLiteral("en");
    }
    QString language = languages.first();
    language.replace(QLatin1Char('_'), QLatin1Char('-'));
    return language;
}

struct EndpointOverrides
{
    QReadWriteLock lock;
    QList<QPair<QString, QString>> entries;
};

EndpointOverrides &endpointOverrides()
{
    static EndpointOverrides overrides;
    return overrides;
}

struct SettingsReaderHolder
{
    QMutex mutex;
    MapProviderSettings::Reader reader;
};

SettingsReaderHolder &settingsReader()
{
    static SettingsReaderHolder holder;
    return holder;
}

} // namespace MapProviderDetail

using namespace MapProviderDetail;

namespace MapProviderSettings {

void setReader(Reader reader)
{
    QMutexLocker locker(&settingsReader().mutex);
    settingsReader().reader = std::move(reader);
}

QString value(const QString &settingName)
{
    Reader reader;
    {
        QMutexLocker locker(&settingsReader().mutex);
        reader = settingsReader().reader;
    }
    return reader ? reader(settingName) : QString();
}

} // namespace MapProviderSettings

MapProvider::MapProvider(const QString &providerType, const QString &referrer, const QString &imageFormat, quint32 averageSize,
                         int mapStyle)
    : _providerType(providerType)
    , _referrer(referrer)
    , _imageFormat(imageFormat)
    , _averageSize(averageSize)
    , _mapStyle(mapStyle)
    , _language(systemLanguage())
    , _mapId(mapIdCounter().fetch_add(1))
{
}

MapProvider::~MapProvider() = default;

int MapProvider::longitudeToTileX(double longitude, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return static_cast<int>(std::floor((longitude + 180.0) / 360.0 * n));
}

int MapProvider::latitudeToTileY(double latitude, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    const double phi = latitude * std::numbers::pi / 180.0;
    return static_cast<int>(std::floor(n * (1.0 - (std::log(std::tan(phi) + (1.0 / std::cos(phi))) / std::numbers::pi)) * 0.5));
}

double MapProvider::tileXToLongitude(int x, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return (x / n * 360.0) - 180.0;
}

double MapProvider::tileYToLatitude(int y, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return std::atan(std::sinh(std::numbers::pi - (2.0 * std::numbers::pi * y / n))) * 57.29577951308232;
}

MOXTileSet MapProvider::tileSetForArea(int zoom, double topleftLon, double topleftLat, double bottomRightLon,
                                       double bottomRightLat) const
{
    MOXTileSet set;
    set.minX = longitudeToTileX(topleftLon, zoom);
    set.minY = latitudeToTileY(topleftLat, zoom);
    set.maxX = longitudeToTileX(bottomRightLon, zoom);
    set.maxY = latitudeToTileY(bottomRightLat, zoom);
    set.tileCount = areaTileCount(set);
    set.tileSize = set.tileCount * static_cast<qint64>(_averageSize);
    return set;
}

QString MapProvider::getImageFormat(const QByteArray &image) const
{
    if (image.size() < 3) {
        return QString();
    }
    static const QByteArray pngSignature = QByteArray::fromHex("89504E470D0A1A0A");
    static const QByteArray jpegSignature = QByteArray::fromHex("FFD8FF");
    static const QByteArray gifSignature = QByteArrayLiteral("GIF8");
    if (image.startsWith(pngSignature)) {
        return QStringLiteral("png");
    }
    if (image.startsWith(jpegSignature)) {
        return QStringLiteral("jpg");
    }
    if (image.startsWith(gifSignature)) {
        return QStringLiteral("gif");
    }
    // Bytes that are no known image (an error page sent with status 200, say) are never taken
    // for a tile. Elevation tiles are stored in this program's own form, made from the server's
    // answer only when that answer could be read: their format is the provider's.
    return isElevationProvider() ? _imageFormat : QString();
}

void MapProvider::setEndpointOverride(const QString &originalBase, const QString &replacement)
{
    EndpointOverrides &overrides = endpointOverrides();
    QWriteLocker locker(&overrides.lock);
    for (qsizetype i = 0; i < overrides.entries.size(); ++i) {
        if (overrides.entries.at(i).first == originalBase) {
            overrides.entries.removeAt(i);
            break;
        }
    }
    if (!replacement.isEmpty()) {
        overrides.entries.append({originalBase, replacement});
    }
}

void MapProvider::clearEndpointOverrides()
{
    EndpointOverrides &overrides = endpointOverrides();
    QWriteLocker locker(&overrides.lock);
    overrides.entries.clear();
}

QString MapProvider::endpoint(const QString &base)
{
    EndpointOverrides &overrides = endpointOverrides();
    QReadLocker locker(&overrides.lock);
    for (const auto &entry : std::as_const(overrides.entries)) {
        if (base.startsWith(entry.first)) {
            return entry.second + base.mid(entry.first.size());
        }
    }
    return base;
}
