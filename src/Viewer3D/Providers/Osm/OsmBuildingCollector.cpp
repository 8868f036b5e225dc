/*
 * Turns the nodes, ways and relations read by libosmium into a table of buildings with corners,
 * height and levels. The three callbacks must run in that order: way() looks up the positions of
 * nodes, and relation() joins ways stored earlier into outlines with holes. Once a limit is
 * exceeded, _limitMessage is set and later objects are ignored. Plane points are computed along
 * the way if a reference position is known; otherwise fillPoints adds them afterwards from the
 * coordinates.
 */
#include "OsmBuildingCollector.h"

#include <QtCore/QByteArray>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "MOXGeo.h"
#include "OsmRingJoiner.h"

namespace {

// A count for the operator, with thousands separated also in the C locale ("300,000").
QString groupedNumber(qint64 value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

} // namespace

// The region's corners may be invalid coordinates: _widenRegion then starts from the first
// building's extent.
OsmBuildingCollector::OsmBuildingCollector(const QGeoCoordinate &regionMin, const QGeoCoordinate &regionMax,
                                           const std::optional<QGeoCoordinate> &reference, const Limits &limits)
    : _regionMin(regionMin)
    , _regionMax(regionMax)
    , _reference(reference)
    , _limits(limits)
{
}

// A count equal to the limit is still accepted. A message already set stays, whichever limit it
// came from.
void OsmBuildingCollector::_addBuildingCorners(qint64 corners)
{
    _buildingCorners += corners;
    if ((_buildingCorners > _limits.buildingCorners) && _limitMessage.isEmpty()) {
        _limitMessage = QStringLiteral("The OpenStreetMap file is too large for the 3D view: its buildings have more than "
                                       "%1 corners. Open an extract of a smaller area.").arg(groupedNumber(_limits.buildingCorners));
    }
}

// Zero stands for no usable figure. The whole text must be a number: "12.5" gives 12.5, "12 m"
// gives 0, and so does "1e39", which is more than a float can hold.
float OsmBuildingCollector::readNumber(const char *text)
{
    bool ok = false;
    const double value = QByteArray(text).toDouble(&ok);
    if (!ok || !std::isfinite(value) || (std::fabs(value) > double(std::numeric_limits<float>::max()))) {
        return 0.0f;
    }
    return float(value);
}

QVector2D OsmBuildingCollector::_toPoint(const QGeoCoordinate &coordinate) const
{
    if (!_reference) {
        return QVector2D();
    }
    const QVector3D enu = MOXGeo::convertGeoToEnu(coordinate, *_reference);
    return QVector2D(enu.x(), enu.y());
}

// Keeps the order of the coordinates, so a point and its corner share their index. Points are
// replaced, not added to, so a second call with another reference leaves no old ones behind.
void OsmBuildingCollector::fillPoints(OsmBuildingTable &buildings, const QGeoCoordinate &reference)
{
    const auto convert = [&reference](const QList<QGeoCoordinate> &coordinates) {
        QList<QVector2D> points;
        points.reserve(coordinates.size());
        for (const QGeoCoordinate &coordinate : coordinates) {
            const QVector3D enu = MOXGeo::convertGeoToEnu(coordinate, reference);
            points.append(QVector2D(enu.x(), enu.y()));
        }
        return points;
    };
    for (OsmBuildingRecord &record : buildings) {
        record.outerPoints = convert(record.outerCoordinates);
        record.innerPoints.clear();
        for (const QList<QGeoCoordinate> &ring : std::as_const(record.innerCoordinates)) {
            record.innerPoints.append(convert(ring));
        }
    }
}

void OsmBuildingCollector::_widenRegion(double minLat, double minLon, double maxLat, double maxLon)
{
    if (!_regionMin.isValid() || !_regionMax.isValid()) {
        _regionMin = QGeoCoordinate(minLat, minLon, 0.0);
        _regionMax = QGeoCoordinate(maxLat, maxLon, 0.0);
        return;
    }
    _regionMin = QGeoCoordinate(std::min(_regionMin.latitude(), minLat), std::min(_regionMin.longitude(), minLon), 0.0);
    _regionMax = QGeoCoordinate(std::max(_regionMax.latitude(), maxLat), std::max(_regionMax.longitude(), maxLon), 0.0);
}

void OsmBuildingCollector::node(const osmium::Node &node)
{
    if (!_limitMessage.isEmpty()) {
        return;
    }
    const osmium::Location location = node.location();
    if ((node.id() <= 0) || !location.valid()) {
        ++_skipped.nodes;
        return;
    }
    _nodes.insert(node.id(), LatLon{location.lat(), location.lon()});
    if (_nodes.size() > _limits.nodes) {
        _limitMessage = QStringLiteral("The OpenStreetMap file is too large for the 3D view: it has more than "
                                       "%1 nodes. Open an extract of a smaller area.").arg(groupedNumber(_limits.nodes));
    }
}

void OsmBuildingCollector::way(const osmium::Way &way)
{
    if ((way.id() == 0) || !_limitMessage.isEmpty()) {
        return;
    }

    OsmBuildingRecord record;
    // The box starts inverted so that the first corner sets both ends; -max() is needed because
    // min() of a double is the smallest positive value. A way without known nodes keeps the
    // inverted box but returns before _widenRegion could see it.
    double minLat = std::numeric_limits<double>::max();
    double minLon = std::numeric_limits<double>::max();
    double maxLat = -std::numeric_limits<double>::max();
    double maxLon = -std::numeric_limits<double>::max();
    for (const osmium::NodeRef &ref : way.nodes()) {
        // An unknown node costs only its own corner: six references with one missing leave five
        // corners.
        const auto found = (ref.ref() > 0) ? _nodes.constFind(ref.ref()) : _nodes.constEnd();
        if (found == _nodes.constEnd()) {
            ++_skipped.missingNodeRefs;
            continue;
        }
        const QGeoCoordinate coordinate(found->latitude, found->longitude, 0.0);
        record.outerNodeIds.append(ref.ref());
        record.outerCoordinates.append(coordinate);
        if (_reference) {
            record.outerPoints.append(_toPoint(coordinate));
        }
        minLat = std::min(minLat, found->latitude);
        maxLat = std::max(maxLat, found->latitude);
        minLon = std::min(minLon, found->longitude);
        maxLon = std::max(maxLon, found->longitude);
    }

    // A kind such as "building" sets levels only while no figure is known, and a figure read later
    // overwrites it: "building" followed by "building:levels" = 5 ends at 5, and so does the
    // reverse order.
    for (const osmium::Tag &tag : way.tags()) {
        const char *key = tag.key();
        if (std::strcmp(key, "building:levels") == 0) {
            const float levels = readNumber(tag.value());
            if (levels > kMostLevels) {
                // A figure above the limit is counted and left out, so the level count taken from
                // the building's kind can still apply.
                ++_skipped.heightTags;
            } else {
                record.levels = levels;
            }
        } else if (std::strcmp(key, "height") == 0) {
            const float height = readNumber(tag.value());
            if (height > kTallestHeight) {
                ++_skipped.heightTags;
            } else {
                record.height = height;
            }
        } else if ((record.levels == 0.0f) && (record.height == 0.0f)) {
            if (std::strcmp(key, "building") == 0) {
                record.levels = _oneLevelBuildingKinds.contains(QString::fromUtf8(tag.value())) ? 1.0f : 2.0f;
            } else if ((std::strcmp(key, "leisure") == 0) && _twoLevelLeisureKinds.contains(QString::fromUtf8(tag.value()))) {
                record.levels = 2.0f;
            }
        }
    }

    if (record.outerCoordinates.size() < 3) {
        ++_skipped.ways;
        return;
    }
    if ((record.levels > 0.0f) || (record.height > 0.0f)) {
        _widenRegion(minLat, minLon, maxLat, maxLon);
        _addBuildingCorners(record.outerCoordinates.size());
    }
    // Ways without height or levels are stored as well, because a relation may need them as parts
    // of its rings.
    _buildings.insert(way.id(), record);
}

void OsmBuildingCollector::relation(const osmium::Relation &relation)
{
    if ((relation.id() == 0) || !_limitMessage.isEmpty()) {
        return;
    }

    bool multipolygon = false;
    bool building = false;
    for (const osmium::Tag &tag : relation.tags()) {
        if ((std::strcmp(tag.key(), "type") == 0) && (std::strcmp(tag.value(), "multipolygon") == 0)) {
            multipolygon = true;
        } else if (std::strcmp(tag.key(), "building") == 0) {
            building = true;
        }
    }
    if (!multipolygon) {
        return;
    }

    QList<qint64> memberIds;
    QList<OsmRingJoiner::Way> outerWays;
    QList<OsmRingJoiner::Way> innerWays;
    float height = 0.0f;
    float levels = 0.0f;
    qint64 uncountedCorners = 0; // of members that were not buildings on their own
    for (const osmium::RelationMember &member : relation.members()) {
        if (member.type() != osmium::item_type::way) {
            continue;
        }
        const auto found = _buildings.constFind(member.ref());
        if ((found == _buildings.constEnd()) || memberIds.contains(member.ref())) {
            continue;
        }
        memberIds.append(member.ref());
        // Points at the record inside _buildings, so the table must not change until both joins
        // have run. Any role but "inner", an empty one included, counts as outer.
        const OsmRingJoiner::Way way{member.ref(), &found.value()};
        (std::strcmp(member.role(), "inner") == 0) ? innerWays.append(way) : outerWays.append(way);
        // The largest figures among the members, holes included, go to every outline of the
        // relation: heights 0, 9 and 12 give 12.
        height = std::max(height, found->height);
        levels = std::max(levels, found->levels);
        if ((found->height == 0.0f) && (found->levels == 0.0f)) {
            // Members with a height or levels of their own were counted when they were stored. For
            // a tagged outline of 40 corners and a plain hole of 10, only 10 are added.
            uncountedCorners += found->outerCoordinates.size();
        }
    }
    if (memberIds.isEmpty()) {
        return;
    }
    if (building && (height == 0.0f) && (levels == 0.0f)) {
        levels = 2.0f;
    }
    if ((height > 0.0f) || (levels > 0.0f)) {
        _addBuildingCorners(uncountedCorners);
    }

    const std::optional<QList<OsmRingJoiner::Ring>> outerRings = OsmRingJoiner::join(outerWays);
    const std::optional<QList<OsmRingJoiner::Ring>> innerRings = OsmRingJoiner::join(innerWays);
    // The members stay in the table in this case, so those that are buildings on their own are
    // kept.
    if (!outerRings || !innerRings || outerRings->isEmpty()) {
        ++_skipped.relations;
        return;
    }

    // Each hole belongs to the first outline that contains it; containment is decided on the
    // coordinates, as the points may not be known yet.
    const auto planar = [](const QList<QGeoCoordinate> &ring) {
        QList<QVector2D> points;
        points.reserve(ring.size());
        for (const QGeoCoordinate &c : ring) {
            points.append(QVector2D(float(c.longitude()), float(c.latitude())));
        }
        return points;
    };
    // records, outlines and *outerRings share one index, which the search for holes and the final
    // insertion rely on.
    QList<OsmBuildingRecord> records;
    QList<QList<QVector2D>> outlines;
    for (const OsmRingJoiner::Ring &ring : *outerRings) {
        OsmBuildingRecord record;
        record.outerNodeIds = ring.nodeIds;
        record.outerCoordinates = ring.coordinates;
        record.outerPoints = ring.points;
        record.height = height;
        record.levels = levels;
        records.append(record);
        outlines.append(planar(ring.coordinates));
    }
    for (const OsmRingJoiner::Ring &hole : *innerRings) {
        const QList<QVector2D> holePoints = planar(hole.coordinates);
        for (qsizetype i = 0; i < outlines.size(); ++i) {
            // Only the hole's first corner is tested. A hole that lies in no outline is dropped.
            if (OsmRingJoiner::ringContains(outlines.at(i), holePoints.constFirst())) {
                records[i].innerCoordinates.append(hole.coordinates);
                records[i].innerPoints.append(hole.points);
                break;
            }
        }
    }

    // The joined buildings replace the members, which must go first: the first record reuses the
    // first member's id, and a later removal would delete it again. Members 11, 12 and 13, with a
    // first ring from 11 and 12 and a second from 13, end up under the keys 11 and 13.
    for (const qint64 id : std::as_const(memberIds)) {
        _buildings.remove(id);
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        _buildings.insert((i == 0) ? memberIds.constFirst() : outerRings->at(i).firstWayId, records.at(i));
    }
}
