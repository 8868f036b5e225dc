/*
 * Supplies the fallback behaviour for terrain providers: request methods that only log a warning,
 * and a shared failure path that picks the signal from _currentMode.
 */
#include "TerrainQueryInterface.h"

MOX_LOGGING_CATEGORY(TerrainQueryInterfaceLog, "Terrain.TerrainQueryInterface")

TerrainQueryInterface::TerrainQueryInterface(QObject *parent)
    : QObject(parent)
{
}

TerrainQueryInterface::~TerrainQueryInterface() = default;

void TerrainQueryInterface::requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates)
{
    Q_UNUSED(coordinates);
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

void TerrainQueryInterface::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    Q_UNUSED(fromCoord);
    Q_UNUSED(toCoord);
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

void TerrainQueryInterface::requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly)
{
    Q_UNUSED(swCoord);
    Q_UNUSED(neCoord);
    Q_UNUSED(statsOnly);
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

// Relies on the provider having set _currentMode to match its request; with ModeNone nothing is
// emitted and the requester gets no answer.
void TerrainQueryInterface::_requestFailed()
{
    switch (_currentMode) {
    case ModeCoordinates:
        emit coordinateHeightsReceived(false, QList<double>());
        break;
    case ModePath:
        // NaN keeps a failed result from passing for a real distance of 0; the carpet case does
        // the same for heights.
        emit pathHeightsReceived(false, qQNaN(), qQNaN(), QList<double>());
        break;
    case ModeCarpet:
        emit carpetHeightsReceived(false, qQNaN(), qQNaN(), QList<QList<double>>());
        break;
    case ModeNone:
        qCWarning(TerrainQueryInterfaceLog) << "Query Mode Not Supported";
        break;
    }
}
