#pragma once

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <optional>

#include <osmium/handler.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include "OsmBuildingRecord.h"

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
                         const std::optional<QGeoCoordinate> &reference);

    void node(const osmium::Node &node);
    void way(const osmium::Way &way);
    void relation(const osmium::Relation &relation);

    const QHash<qint64, LatLon> &nodes() const { return _nodes; }
    OsmBuildingTable takeBuildings() { return std::move(_buildings); }
    QGeoCoordinate regionMin() const { return _regionMin; }
    QGeoCoordinate regionMax() const { return _regionMax; }
    const SkipCounts &skipCounts() const { return _skipped; }

    // Reads a tag value as a number the way the height tags are read: the whole text in the C
    // locale, blanks around allowed; anything else (a unit included) or a non-finite value is 0.
    static float readNumber(const char *text);

    // East/north points of every record's rings relative to `reference`.
    static void fillPoints(OsmBuildingTable &buildings, const QGeoCoordinate &reference);

private:
    QVector2D _toPoint(const QGeoCoordinate &coordinate) const;
    void _widenRegion(double minLat, double minLon, double maxLat, double maxLon);

    QHash<qint64, LatLon> _nodes;
    OsmBuildingTable _buildings;
    QGeoCoordinate _regionMin;
    QGeoCoordinate _regionMax;
    std::optional<QGeoCoordinate> _reference;
    SkipCounts _skipped;

    const QStringList _oneLevelBuildingKinds{"bungalow", "shed", "kiosk", "cabin"};
    const QStringList _twoLevelLeisureKinds{"stadium", "sports_hall", "sauna"};
};
