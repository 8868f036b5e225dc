/*
 * Turns a geographic coordinate into an east and north offset from a reference point. Both setters
 * end in the same recomputation, so the result is the same whichever input is set first.
 */
#include "Viewer3DGeoCoordinateType.h"

#include "MOXGeo.h"

MOX_LOGGING_CATEGORY(Viewer3DGeoCoordinateTypeLog, "Viewer3d.Viewer3DGeoCoordinateType")

Viewer3DGeoCoordinateType::Viewer3DGeoCoordinateType(QObject *parent)
    : QObject(parent)
{
}

void Viewer3DGeoCoordinateType::setGpsRef(const QGeoCoordinate &gpsRef)
{
    if (gpsRef == _gpsRef) {
        return;
    }
    _gpsRef = gpsRef;
    qCDebug(Viewer3DGeoCoordinateTypeLog) << "GPS ref set to" << _gpsRef;
    // Recomputed before the signal goes out, so a handler of gpsRefChanged already reads the
    // result for the new reference.
    _updateLocalCoordinate();
    emit gpsRefChanged();
}

void Viewer3DGeoCoordinateType::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    _updateLocalCoordinate();
    emit coordinateChanged();
}

void Viewer3DGeoCoordinateType::_updateLocalCoordinate()
{
    const QVector3D enu = MOXGeo::convertGeoToEnu(_coordinate, _gpsRef);
    // Compared component by component so that not-a-number values count as a change.
    if ((enu.x() == _localCoordinate.x()) && (enu.y() == _localCoordinate.y()) && (enu.z() == _localCoordinate.z())) {
        return;
    }
    // A coordinate without an altitude puts not-a-number in the third component.
    _localCoordinate = QVector3D(enu.x(), enu.y(), float(_coordinate.altitude()));
    emit localCoordinateChanged();
}
