#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXGeoBoundingCube.h"
#include "MOXMapCircle.h"
#include "MOXMapPolygon.h"
#include "MOXMapPolyline.h"
#include "MOXQGeoCoordinate.h"

// The QML types of the map shapes (built into MoxMapShapes, at the vehicle's layer), registered
// in the module "MOX" together with the core's own types. The circle is the one QML may create.

struct MOXGeoBoundingCubeQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXGeoBoundingCube)
    QML_NAMED_ELEMENT(MOXGeoBoundingCube)
    QML_UNCREATABLE("")
};

struct MOXMapCircleQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXMapCircle)
    QML_NAMED_ELEMENT(MOXMapCircle)
};

struct MOXMapPolygonQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXMapPolygon)
    QML_NAMED_ELEMENT(MOXMapPolygon)
    QML_UNCREATABLE("")
};

struct MOXMapPolylineQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXMapPolyline)
    QML_NAMED_ELEMENT(MOXMapPolyline)
    QML_UNCREATABLE("")
};

struct MOXQGeoCoordinateQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXQGeoCoordinate)
    QML_NAMED_ELEMENT(MOXQGeoCoordinate)
    QML_UNCREATABLE("")
};
