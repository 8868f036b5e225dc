/*
 * Decides which region and map type the ground image needs, has a tile query fetch it and
 * publishes the result as texture data. A changed map type, map provider or fallback centre leads
 * to loadTexture, which lowers the ready flags and starts the query. The query first reports the
 * region its tiles cover, possibly again at a lower zoom, and later that the image is complete.
 * _updateTexture then takes the pixels, raises the flags and lets the query go.
 */
#include "Viewer3DTerrainTexture.h"

#include "FlightMapSettings.h"
#include "MOXMapUrlEngine.h"
#include "SettingsManager.h"
#include "Viewer3DMapProvider.h"

MOX_LOGGING_CATEGORY(Viewer3DTerrainTextureLog, "Viewer3d.Viewer3DTerrainTexture")

Viewer3DTerrainTexture::Viewer3DTerrainTexture(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
    if (SettingsManager *settings = SettingsManager::instance()) {
        _mapSettings = settings->flightMapSettings();
    }
    // Picks up the present map type, as the signal reports only later changes. A load started from
    // here ends early, with neither a provider nor a centre set yet.
    _onMapTypeChanged();
    if (_mapSettings) {
        // Only the map type is followed: a new provider name alone changes no tiles.
        (void) connect(_mapSettings->mapType(), &Fact::rawValueChanged, this, &Viewer3DTerrainTexture::_onMapTypeChanged);
    }
}

void Viewer3DTerrainTexture::_onMapTypeChanged()
{
    if (!_mapSettings) {
        return;
    }
    // The lookup key is provider and type joined by a space: "A" and "B" give "A B".
    _mapType = _mapSettings->mapProvider()->rawValue().toString() + QLatin1Char(' ') + _mapSettings->mapType()->rawValue().toString();
    const int id = MOXMapUrlEngine::getProviderTypeId(_mapType);
    // The same id means the same tiles, so the present texture stays.
    if (id == _mapId) {
        return;
    }
    qCDebug(Viewer3DTerrainTextureLog) << "Map type changed:" << _mapType << "mapId:" << id;
    _mapId = id;
    loadTexture();
}

void Viewer3DTerrainTexture::setMapProvider(Viewer3DMapProvider *provider)
{
    if (provider == _mapProvider) {
        return;
    }
    // Otherwise a map change in the former provider would still reload this texture.
    if (_mapProvider) {
        (void) disconnect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DTerrainTexture::loadTexture);
    }
    _mapProvider = provider;
    // Setting null starts no load and leaves the present texture as it is.
    if (_mapProvider) {
        (void) connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DTerrainTexture::loadTexture);
        loadTexture();
    }
    emit mapProviderChanged();
}

void Viewer3DTerrainTexture::setFallbackCenter(const QGeoCoordinate &center)
{
    if (center == _fallbackCenter) {
        return;
    }
    _fallbackCenter = center;
    emit fallbackCenterChanged();

    // A loaded map takes precedence over the centre, which is only remembered for a later
    // loadTexture.
    if (_mapProvider && _mapProvider->isMapLoaded()) {
        return;
    }
    // Losing the centre cancels the download in progress, so that its result cannot arrive for a
    // place no longer wanted.
    if (!_fallbackCenter.isValid() && _tileQuery) {
        _dropTileQuery();
        _setTextureLoaded(false);
        _setTextureGeometryDone(false);
        return;
    }
    loadTexture();
}

void Viewer3DTerrainTexture::setRoiMinCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMinCoordinate) {
        _roiMinCoordinate = coordinate;
        emit roiMinCoordinateChanged();
    }
}

void Viewer3DTerrainTexture::setRoiMaxCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMaxCoordinate) {
        _roiMaxCoordinate = coordinate;
        emit roiMaxCoordinateChanged();
    }
}

// Signals even when the value is unchanged, unlike _setTextureGeometryDone, so each load announces
// itself.
void Viewer3DTerrainTexture::_setTextureLoaded(bool loaded)
{
    _textureLoaded = loaded;
    emit textureLoadedChanged();
}

void Viewer3DTerrainTexture::_setTextureGeometryDone(bool done)
{
    if (done != _textureGeometryDone) {
        _textureGeometryDone = done;
        emit textureGeometryDoneChanged();
    }
}

// deleteLater leaves the query alive until the event loop runs, so it is disconnected first.
// Clearing the pointer makes the next loadTexture create a new one.
void Viewer3DTerrainTexture::_dropTileQuery()
{
    if (!_tileQuery) {
        return;
    }
    (void) disconnect(_tileQuery, nullptr, this, nullptr);
    _tileQuery->deleteLater();
    _tileQuery.clear();
}

void Viewer3DTerrainTexture::loadTexture()
{
    // Lowered before the region is known, so they also stay false when there is nothing to load.
    _setTextureLoaded(false);
    _setTextureGeometryDone(false);

    QGeoCoordinate southWest;
    QGeoCoordinate northEast;
    if (_mapProvider && _mapProvider->isMapLoaded()) {
        const QPair<QGeoCoordinate, QGeoCoordinate> box = _mapProvider->mapBoundingBox();
        southWest = box.first;
        northEast = box.second;
    } else if (!_fallbackCenter.isValid()) {
        qCDebug(Viewer3DTerrainTextureLog) << "loadTexture: no map loaded and no fallback center";
        return;
    } else {
        // Only the latitude of the north and south points and the longitude of the east and west
        // points are used, which gives the corners of a box 1000 m a side.
        const QGeoCoordinate south = _fallbackCenter.atDistanceAndAzimuth(kFallbackHalfSideMeters, 180.0);
        const QGeoCoordinate west = _fallbackCenter.atDistanceAndAzimuth(kFallbackHalfSideMeters, 270.0);
        const QGeoCoordinate north = _fallbackCenter.atDistanceAndAzimuth(kFallbackHalfSideMeters, 0.0);
        const QGeoCoordinate east = _fallbackCenter.atDistanceAndAzimuth(kFallbackHalfSideMeters, 90.0);
        southWest = QGeoCoordinate(south.latitude(), west.longitude(), 0.0);
        northEast = QGeoCoordinate(north.latitude(), east.longitude(), 0.0);
    }

    // A query still at work is reused for the new region. The unique connections below keep a
    // second load from running the slots twice for one signal.
    if (!_tileQuery) {
        _tileQuery = new Viewer3DTileQuery(this);
    }
    (void) connect(_tileQuery, &Viewer3DTileQuery::loadingMapCompleted, this, &Viewer3DTerrainTexture::_updateTexture, Qt::UniqueConnection);
    (void) connect(_tileQuery, &Viewer3DTileQuery::textureGeometryReady, this, &Viewer3DTerrainTexture::_onTextureGeometryReady,
                   Qt::UniqueConnection);
    // This emits textureGeometryReady before it returns, so the connections have to be made first.
    _tileQuery->requestRegionTiles(_mapType, _mapId, southWest, northEast);
}

// Can run several times in one load, as each retry at a lower zoom covers another region. The
// region is that of whole tiles, hence usually larger than the one requested.
void Viewer3DTerrainTexture::_onTextureGeometryReady(const TileStatistics_t &tileInfo)
{
    setRoiMinCoordinate(tileInfo.coordinateMin);
    setRoiMaxCoordinate(tileInfo.coordinateMax);
    if (tileInfo.tileCounts != _tileCount) {
        _tileCount = tileInfo.tileCounts;
        emit tileCountChanged();
    }
}

void Viewer3DTerrainTexture::_updateTexture()
{
    // The query may have been dropped already.
    if (!_tileQuery) {
        return;
    }
    // A reference into the query, valid until _dropTileQuery below. The size is 1 × 1 when no tile
    // could be drawn.
    const QImage &image = _tileQuery->image();
    qCDebug(Viewer3DTerrainTextureLog) << "Texture loaded:" << image.size();

    // 8-bit RGBA: a quarter of the memory of four float channels, and what the tiles hold anyway.
    setSize(image.size());
    setFormat(QQuick3DTextureData::RGBA8);
    setHasTransparency(false);
    // The query's pixels themselves, shared: a copy of a whole grid (up to 50 MB) would hold the
    // GUI thread while its pages are first written.
    setTextureData(_tileQuery->pixels());

    // Raised only once the data is set, since listeners may use the texture at once.
    _setTextureLoaded(true);
    _setTextureGeometryDone(true);
    // Comes last because image and pixels belong to the query. This slot runs inside the query's
    // own signal, which is why the query is deleted later and not here.
    _dropTileQuery();
}
