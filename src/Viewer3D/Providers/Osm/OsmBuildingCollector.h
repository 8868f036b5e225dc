#pragma once

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <optional>

#include <osmium/handler.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include "OsmBuildingRecord.h"

// The most one file may hold for the 3D view: past either the parse stops and the file is
// refused, so that memory and the building mesh stay bounded (a corner costs about 430 bytes
// of mesh, held once by the program and once by the renderer).
struct OsmSizeLimits
{
    qint64 nodes = 3000000;          // nodes with a location kept for the ways
    qint64 buildingCorners = 300000; // outline and hole points of the buildings drawn
};

// The handler of one parse: keeps every node position, turns ways into building records with
// their height tags and joins multipolygon relations into outline and hole rings.
class OsmBuildingCollector : public osmium::handler::Handler
{
public:
    // What was left out of the drawing, for the log.
    struct SkipCounts
    {
        qint64 nodes = 0;           // id not above 0 or no valid location
        qint64 missingNodeRefs = 0; // way references to nodes not in the file
        qint64 ways = 0;            // fewer than three resolved nodes
        qint64 relations = 0;       // multipolygons whose members do not close into rings
        qint64 heightTags = 0;      // height or storey tags beyond any building, read as absent
    };

    using Limits = OsmSizeLimits;

    // The most a building can have: taller or more storeys is a mistake in the file.
    static constexpr float kTallestHeight = 1000.0f; // metres
    static constexpr float kMostLevels = 200.0f;

    struct LatLon
    {
        double latitude = 0.0;
        double longitude = 0.0;
    };

    // `reference` gives the east/north points while reading; without it the points are left
    // for fillPoints once the reference is known.
    OsmBuildingCollector(const QGeoCoordinate &regionMin, const QGeoCoordinate &regionMax,
                         const std::optional<QGeoCoordinate> &reference, const Limits &limits = Limits());

    void node(const osmium::Node &node);
    void way(const osmium::Way &way);
    void relation(const osmium::Relation &relation);

    const QHash<qint64, LatLon> &nodes() const { return _nodes; }
    OsmBuildingTable takeBuildings() { return std::move(_buildings); }
    QGeoCoordinate regionMin() const { return _regionMin; }
    QGeoCoordinate regionMax() const { return _regionMax; }
    const SkipCounts &skipCounts() const { return _skipped; }
    // Empty while the file is within the limits; else the message for the operator. Once a
    // limit is passed nothing more is collected.
    const QString &limitMessage() const { return _limitMessage; }

    // Reads a tag value as a number the way the height tags are read: the whole text in the C
    // locale, blanks around allowed; anything else (a unit included) or a non-finite value is 0.
    static float readNumber(const char *text);

    // East/north points of every record's rings relative to `reference`.
    static void fillPoints(OsmBuildingTable &buildings, const QGeoCoordinate &reference);

private:
    QVector2D _toPoint(const QGeoCoordinate &coordinate) const;
    void _widenRegion(double minLat, double minLon, double maxLat, double maxLon);
    void _addBuildingCorners(qint64 corners);

    QHash<qint64, LatLon> _nodes;
    OsmBuildingTable _buildings;
    QGeoCoordinate _regionMin;
    QGeoCoordinate _regionMax;
    std::optional<QGeoCoordinate> _reference;
    SkipCounts _skipped;
    Limits _limits;
    qint64 _buildingCorners = 0;
    QString _limitMessage;

    const QStringList _oneLevelBuildingKinds{"bungalow", "shed", "kiosk", "cabin"};
    const QStringList _twoLevelLeisureKinds{"stadium", "sports_hall", "sauna"};
};
