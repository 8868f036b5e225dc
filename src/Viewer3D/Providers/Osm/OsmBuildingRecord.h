#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtGui/QVector2D>
#include <QtPositioning/QGeoCoordinate>

// One building outline read from an OpenStreetMap file: the outline ring, its hole rings, both
// as coordinates and as east/north metres from the scene reference, and the height tags.
struct OsmBuildingRecord
{
    QList<QGeoCoordinate> outerCoordinates;
    QList<QList<QGeoCoordinate>> innerCoordinates; // one list per hole ring
    QList<QVector2D> outerPoints;
    QList<QList<QVector2D>> innerPoints;
    QList<qint64> outerNodeIds; // node ids of the outline, to join multipolygon members
    float height = 0.0f;        // metres; 0 = not given
    float levels = 0.0f;        // storeys; 0 = not given
};

using OsmBuildingTable = QMap<qint64, OsmBuildingRecord>;

// The outcome of one parse, handed from the parse thread to the provider as an implicitly shared
// copy, so that a later parse never changes what the provider is reading.
struct OsmParseResult
{
    quint64 requestId = 0;
    bool valid = false;
    QString error; // on failure: what the operator is told, empty when there is nothing to say
    QString summary; // on success: what was loaded and what left out, for the operator
    QGeoCoordinate gpsRef;
    QGeoCoordinate regionMin;
    QGeoCoordinate regionMax;
    OsmBuildingTable buildings;
};

Q_DECLARE_METATYPE(OsmParseResult)
