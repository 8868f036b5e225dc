#pragma once

// The one interface through which every terrain height of the station is asked for. A provider
// accepts heights at a list of coordinates, along a straight path or over a rectangular carpet,
// and answers each request asynchronously with exactly one of the three signals. Heights are
// metres above mean sea level.
//
// The base class supports nothing: each request logs "Not Supported" and is never answered.
// Providers (the terrain tile cache, online elevation services, test doubles) override the
// requests they serve. One provider object serves one outstanding request at a time.

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryInterfaceLog)

class TerrainQueryInterface : public QObject
{
    Q_OBJECT

public:
    enum TerrainQueryMode {
        ModeNone = 0,
        ModeCoordinates = 1,
        ModePath = 2,
        ModeCarpet = 3,
    };
    Q_ENUM(TerrainQueryMode)

    explicit TerrainQueryInterface(QObject *parent = nullptr);
    ~TerrainQueryInterface() override;

    /// One coordinateHeightsReceived later, one height per coordinate in request order.
    virtual void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates);
    /// One pathHeightsReceived later.
    virtual void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);
    /// One carpetHeightsReceived later; with statsOnly the carpet stays empty.
    virtual void requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly);

    TerrainQueryMode currentMode() const { return _currentMode; }

signals:
    void coordinateHeightsReceived(bool success, const QList<double> &heights);
    void pathHeightsReceived(bool success, double distanceBetween, double finalDistanceBetween, const QList<double> &heights);
    void carpetHeightsReceived(bool success, double minHeight, double maxHeight, const QList<QList<double>> &carpet);

protected:
    /// Emits the failure signal of the current mode.
    virtual void _requestFailed();

    TerrainQueryMode _currentMode = ModeNone;
};
