#pragma once

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick3D/QQuick3DTextureData>

#include "MOXLoggingCategory.h"
#include "Viewer3DTileQuery.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DTerrainTextureLog)

class FlightMapSettings;
#include "Viewer3DMapProvider.h"

// The map image draped over the terrain mesh: the tiles of the loaded map's region (or of a square
// of about 1 km around the fallback centre), in the map type the 2D map shows, stitched into one
// 8-bit RGBA texture. textureGeometryDone tells the mesh its region and tile counts.
class Viewer3DTerrainTexture : public QQuick3DTextureData
{
    Q_OBJECT
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)
    Q_PROPERTY(QGeoCoordinate fallbackCenter READ fallbackCenter WRITE setFallbackCenter NOTIFY fallbackCenterChanged)
    Q_PROPERTY(QGeoCoordinate roiMinCoordinate READ roiMinCoordinate WRITE setRoiMinCoordinate NOTIFY roiMinCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate roiMaxCoordinate READ roiMaxCoordinate WRITE setRoiMaxCoordinate NOTIFY roiMaxCoordinateChanged)
    Q_PROPERTY(QSize tileCount READ tileCount NOTIFY tileCountChanged)
    Q_PROPERTY(bool textureLoaded READ textureLoaded NOTIFY textureLoadedChanged)
    Q_PROPERTY(bool textureGeometryDone READ textureGeometryDone NOTIFY textureGeometryDoneChanged)

public:
    static constexpr double kFallbackHalfSideMeters = 500.0;

    explicit Viewer3DTerrainTexture(QQuick3DObject *parent = nullptr);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    QGeoCoordinate fallbackCenter() const { return _fallbackCenter; }
    QGeoCoordinate roiMinCoordinate() const { return _roiMinCoordinate; }
    QGeoCoordinate roiMaxCoordinate() const { return _roiMaxCoordinate; }
    QSize tileCount() const { return _tileCount; }
    bool textureLoaded() const { return _textureLoaded; }
    bool textureGeometryDone() const { return _textureGeometryDone; }
    int mapId() const { return _mapId; }
    QString mapType() const { return _mapType; }
    /// The download in progress, if any (it goes when the texture is complete).
    Viewer3DTileQuery *tileQuery() const { return _tileQuery; }

    void setMapProvider(Viewer3DMapProvider *provider);
    void setFallbackCenter(const QGeoCoordinate &center);
    void setRoiMinCoordinate(const QGeoCoordinate &coordinate);
    void setRoiMaxCoordinate(const QGeoCoordinate &coordinate);

    Q_INVOKABLE void loadTexture();

signals:
    void mapProviderChanged();
    void fallbackCenterChanged();
    void roiMinCoordinateChanged();
    void roiMaxCoordinateChanged();
    void tileCountChanged();
    void textureLoadedChanged();
    void textureGeometryDoneChanged();

private slots:
    void _onMapTypeChanged();
    void _onTextureGeometryReady(const TileStatistics_t &tileInfo);
    void _updateTexture();

private:
    void _setTextureLoaded(bool loaded);
    void _setTextureGeometryDone(bool done);
    void _dropTileQuery();

    QPointer<Viewer3DTileQuery> _tileQuery;
    FlightMapSettings *_mapSettings = nullptr;
    QPointer<Viewer3DMapProvider> _mapProvider;
    QGeoCoordinate _fallbackCenter;
    QGeoCoordinate _roiMinCoordinate;
    QGeoCoordinate _roiMaxCoordinate;
    QSize _tileCount;
    QString _mapType;
    int _mapId = 0;
    bool _textureLoaded = false;
    bool _textureGeometryDone = false;
};
