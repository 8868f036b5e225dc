/*
 * Declares a QML element with two writable inputs and one read-only result derived from them, so
 * that bindings can place a geographic point in the scene. The result is stored, not computed on
 * reading.
 */
#pragma once

#include <QtCore/QObject>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DGeoCoordinateTypeLog)

// A geographic coordinate seen from the scene reference: east and north metres from gpsRef, with
// the coordinate's own altitude as the third component.
class Viewer3DGeoCoordinateType : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate gpsRef READ gpsRef WRITE setGpsRef NOTIFY gpsRefChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QVector3D localCoordinate READ localCoordinate NOTIFY localCoordinateChanged)

public:
    explicit Viewer3DGeoCoordinateType(QObject *parent = nullptr);

    QGeoCoordinate gpsRef() const { return _gpsRef; }
    QGeoCoordinate coordinate() const { return _coordinate; }
    QVector3D localCoordinate() const { return _localCoordinate; }

    void setGpsRef(const QGeoCoordinate &gpsRef);
    void setCoordinate(const QGeoCoordinate &coordinate);

signals:
    void gpsRefChanged();
    void coordinateChanged();
    // Emitted from within the setters, ahead of the signal of the input that caused it.
    void localCoordinateChanged();

private:
    void _updateLocalCoordinate();

    // Both inputs start as invalid coordinates and the result at the origin; a setter given a
    // differing value triggers the first computation.
    QGeoCoordinate _gpsRef;
    QGeoCoordinate _coordinate;
    QVector3D _localCoordinate;
};
