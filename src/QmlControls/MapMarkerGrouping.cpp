/*
 * Groups markers that stand too close together on the screen and places labels so that they do not
 * cover each other. Input order is priority throughout: representatives() lets the earliest point
 * in reach win, so regroupMarkers() and missionMarkerGroups() first sort current items to the
 * front and the rest by sequence number. Both ways of placing labels run through
 * placeAtCandidates(). MissionMarkerGroups keeps the groups for QML: changes to the map, the list
 * or the settings start a timer, regroup() then rebuilds all groups, and regrouped() tells that
 * the lookups have new answers.
 */
#include "MapMarkerGrouping.h"

#include "MapScreenProjection.h"

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QPair>
#include <QtCore/QVariantMap>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <functional>

#include <cmath>

MapMarkerGrouping::MapMarkerGrouping(QObject *parent)
    : QObject(parent)
{
}

// Gives for each point the index of its representative, its own index when it stands alone. Points
// are compared with representatives only, so groups do not chain: x = 0, 8, 16 with distance 10
// gives 0, 0, 2, because 16 is near 8 but 8 represents nothing.
QList<int> MapMarkerGrouping::representatives(const QList<QPointF> &points, double distance)
{
    QList<int> result;
    result.reserve(points.size());
    // A negative or non-finite distance turns grouping off, and each point represents itself. Zero
    // is allowed and joins only coincident points; the cell width of 1 then avoids a division by
    // zero.
    const bool grouping = std::isfinite(distance) && distance >= 0;
    const double distanceSquared = distance * distance;
    // Representatives by grid cell (cells as wide as the distance): one within the distance of
    // a point lies in the point's cell or a neighbouring one, so a point looks at a few
    // candidates instead of every representative (a large mission has thousands).
    const double cell = (distance > 0) ? distance : 1.0;
    // Holds representatives only. They are appended with rising i, so each cell's list is
    // ascending, which the early exits of the search rely on.
    QHash<QPair<qint64, qint64>, QList<int>> cells;
    const auto cellOf = [cell](const QPointF &point) {
        return QPair<qint64, qint64>(qint64(std::floor(point.x() / cell)), qint64(std::floor(point.y() / cell)));
    };
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &point = points.at(i);
        int representative = i;
        // The limit keeps the cell numbers well inside qint64 and in the range where a double
        // still holds whole numbers exactly. A point beyond it, or one that is not finite, stays
        // alone and is not entered in the grid.
        if (grouping && std::isfinite(point.x()) && std::isfinite(point.y()) && (std::abs(point.x() / cell) < 1e15)
            && (std::abs(point.y() / cell) < 1e15)) {
            const QPair<qint64, qint64> home = cellOf(point);
            for (qint64 dx = -1; dx <= 1; ++dx) {
                for (qint64 dy = -1; dy <= 1; ++dy) {
                    const auto it = cells.constFind(QPair<qint64, qint64>(home.first + dx, home.second + dy));
                    if (it == cells.constEnd()) {
                        continue;
                    }
                    // The earliest representative within the distance wins.
                    for (int candidate : it.value()) {
                        // The list is ascending, so nothing after this candidate can beat the one
                        // already found in another cell.
                        if (candidate >= representative) {
                            break;
                        }
                        const QPointF delta = points.at(candidate) - point;
                        // Comparing squares saves the root; a point at exactly the distance still
                        // joins.
                        if (delta.x() * delta.x() + delta.y() * delta.y() <= distanceSquared) {
                            representative = candidate;
                            break;
                        }
                    }
                }
            }
            if (representative == i) {
                // A point that joined a group is left out, so it cannot draw further points in.
                cells[home].append(i);
            }
        }
        result.append(representative);
    }
    return result;
}

QVariantList MapMarkerGrouping::representatives(const QVariantList &points, double distance) const
{
    QList<QPointF> converted;
    converted.reserve(points.size());
    for (const QVariant &value : points) {
        // A map goes to the branch below, where its x and y keys are read.
        if (value.canConvert<QPointF>() && value.metaType().id() != QMetaType::QVariantMap) {
            converted.append(value.toPointF());
            continue;
        }
        const QVariantMap map = value.toMap();
        if (map.contains(QStringLiteral("x")) && map.contains(QStringLiteral("y"))) {
            converted.append(QPointF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble()));
        } else {
            // A value without a position still takes its place in the list, so result indices
            // match the input. Being not a number, the point ends up as its own representative.
            converted.append(QPointF(qQNaN(), qQNaN()));
        }
    }
    QVariantList result;
    for (int index : representatives(converted, distance)) {
        result.append(index);
    }
    return result;
}

namespace {

/// Places each label at the first of its candidate corners (from its point) where it covers no
/// marker and no label placed before it; one that fits nowhere is counted by the shown label
/// nearest to it.
QList<MapMarkerGrouping::LabelPlacement> placeAtCandidates(const QList<QRectF> &markers, const QList<QPointF> &points,
                                                           const QList<QSizeF> &sizes,
                                                           const std::function<QList<QPointF>(qsizetype, const QSizeF &)> &candidates)
{
    QList<MapMarkerGrouping::LabelPlacement> placements(points.size());
    QList<QRectF> placed;
    QList<qsizetype> placedIndex;
    QList<qsizetype> unplaced;
    const auto overlaps = [&](const QRectF &area) {
        // intersects() is false for rectangles that merely share an edge, so a label may sit flush
        // against a marker or another label.
        const auto hits = [&area](const QRectF &other) { return area.intersects(other); };
        return std::any_of(markers.cbegin(), markers.cend(), hits) || std::any_of(placed.cbegin(), placed.cend(), hits);
    };
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF point = points.at(i);
        // value() gives an invalid size when the list is shorter than the points. Such a label is
        // skipped entirely: it is neither shown nor counted by a neighbour.
        const QSizeF size = sizes.value(i);
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !size.isValid()) {
            continue;
        }
        bool found = false;
        // Labels are placed in input order and are not moved again, so an earlier label keeps its
        // spot and a later one has to give way.
        for (const QPointF &offset : candidates(i, size)) {
            const QRectF area(point + offset, size);
            if (!overlaps(area)) {
                placements[i].offset = offset;
                placements[i].shown = true;
                // The label counts itself; each one left out near it adds one, so a count of 3
                // stands for itself and two hidden labels.
                placements[i].count = 1;
                placed.append(area);
                placedIndex.append(i);
                found = true;
                break;
            }
        }
        if (!found) {
            unplaced.append(i);
        }
    }
    // Each label left out is told of by the nearest shown one.
    for (const qsizetype i : std::as_const(unplaced)) {
        // Distance is measured between the points, not the label rectangles. The strict comparison
        // keeps the earlier label on a tie, and when no label is shown at all the left-out ones
        // are counted nowhere.
        qsizetype nearest = -1;
        double nearestSquared = 0;
        for (const qsizetype shown : std::as_const(placedIndex)) {
            const QPointF delta = points.at(shown) - points.at(i);
            const double squared = delta.x() * delta.x() + delta.y() * delta.y();
            if (nearest < 0 || squared < nearestSquared) {
                nearest = shown;
                nearestSquared = squared;
            }
        }
        if (nearest >= 0) {
            ++placements[nearest].count;
        }
    }
    return placements;
}

/// A QML label object: its point and size, and the numbers `extra` names.
struct QmlLabel
{
    QPointF point;
    QSizeF size;
    QPointF offset;
};
QmlLabel qmlLabel(const QVariant &value)
{
    const QVariantMap label = value.toMap();
    // A missing key becomes not-a-number instead of 0. A label without x, y, width or height is
    // thereby skipped in placement rather than put at the origin.
    const auto number = [&label](const char *key) {
        const QVariant entry = label.value(QLatin1String(key));
        return entry.isValid() ? entry.toDouble() : qQNaN();
    };
    return {QPointF(number("x"), number("y")), QSizeF(number("width"), number("height")), QPointF(number("dx"), number("dy"))};
}

QList<QRectF> qmlRectangles(const QVariantList &markers)
{
    QList<QRectF> rectangles;
    rectangles.reserve(markers.size());
    for (const QVariant &marker : markers) {
        const QRectF rectangle = marker.toRectF();
        // A rectangle without area could block no label.
        if (rectangle.isValid()) {
            rectangles.append(rectangle);
        }
    }
    return rectangles;
}

QVariantList qmlPlacements(const QList<MapMarkerGrouping::LabelPlacement> &placements)
{
    QVariantList result;
    result.reserve(placements.size());
    for (const MapMarkerGrouping::LabelPlacement &placement : placements) {
        // Here x and y are the offset from the label's own point to its top left corner, not a
        // position on the map.
        result.append(QVariantMap{{QStringLiteral("x"), placement.offset.x()},
                                  {QStringLiteral("y"), placement.offset.y()},
                                  {QStringLiteral("shown"), placement.shown},
                                  {QStringLiteral("count"), placement.count}});
    }
    return result;
}

} // namespace

QList<MapMarkerGrouping::LabelPlacement> MapMarkerGrouping::placeLabels(const QList<QRectF> &markers, const QList<QPointF> &points,
                                                                        const QList<QSizeF> &sizes, double gap)
{
    // A gap that is negative or not finite counts as none.
    const double clearance = (std::isfinite(gap) && gap > 0) ? gap : 0.0;
    return placeAtCandidates(markers, points, sizes, [clearance](qsizetype, const QSizeF &size) {
        const double w = size.width();
        const double h = size.height();
        // Order of preference: above, below, right, left, then upper right, upper left, lower
        // right, lower left; y grows downwards. A label of 40 x 20 with a clearance of 5 first
        // tries (-20, -25), which centres it with its lower edge 5 above the point.
        return QList<QPointF>{
            {-w / 2, -clearance - h},    {-w / 2, clearance},             {clearance, -h / 2},    {-clearance - w, -h / 2},
            {clearance, -clearance - h}, {-clearance - w, -clearance - h}, {clearance, clearance}, {-clearance - w, clearance},
        };
    });
}

QList<MapMarkerGrouping::LabelPlacement> MapMarkerGrouping::placeFixedLabels(const QList<QRectF> &markers, const QList<QPointF> &points,
                                                                             const QList<QSizeF> &sizes, const QList<QPointF> &offsets)
{
    // Offers one candidate at most. With a missing or non-finite offset there is none, so the
    // label stays hidden but, unlike one with an invalid size, is still counted by the nearest
    // shown label.
    return placeAtCandidates(markers, points, sizes, [&offsets](qsizetype i, const QSizeF &) {
        const QPointF offset = offsets.value(i, QPointF(qQNaN(), qQNaN()));
        return (std::isfinite(offset.x()) && std::isfinite(offset.y())) ? QList<QPointF>{offset} : QList<QPointF>{};
    });
}

QVariantList MapMarkerGrouping::placeFixedLabels(const QVariantList &markers, const QVariantList &labels) const
{
    QList<QPointF> points;
    QList<QSizeF> sizes;
    QList<QPointF> offsets;
    // The three lists are filled in step, because the placement matches point, size and offset by
    // index.
    for (const QVariant &value : labels) {
        const QmlLabel label = qmlLabel(value);
        points.append(label.point);
        sizes.append(label.size);
        offsets.append(label.offset);
    }
    return qmlPlacements(placeFixedLabels(qmlRectangles(markers), points, sizes, offsets));
}

QVariantList MapMarkerGrouping::placeLabels(const QVariantList &markers, const QVariantList &labels, double gap) const
{
    QList<QPointF> points;
    QList<QSizeF> sizes;
    for (const QVariant &value : labels) {
        const QmlLabel label = qmlLabel(value);
        points.append(label.point);
        sizes.append(label.size);
    }
    return qmlPlacements(placeLabels(qmlRectangles(markers), points, sizes, gap));
}

namespace {

/// Reads the named properties of objects of a few classes without looking each name up again.
class PropertyReader
{
public:
    // The cache key holds the address of the name, not its text, so callers must pass string
    // literals or other names that outlive the reader. Equal text at another address only costs a
    // second lookup. A property the class does not declare is remembered as -1 and reads as an
    // invalid variant, which converts to false, 0 or null.
    QVariant read(const QObject *object, const char *name)
    {
        const QMetaObject *metaObject = object->metaObject();
        const QPair<const QMetaObject *, const char *> key(metaObject, name);
        auto it = _indices.constFind(key);
        if (it == _indices.constEnd()) {
            it = _indices.insert(key, metaObject->indexOfProperty(name));
        }
        return (it.value() >= 0) ? metaObject->property(it.value()).read(object) : QVariant();
    }

private:
    QHash<QPair<const QMetaObject *, const char *>, int> _indices;
};

struct MarkerEntry
{
    QObject *item = nullptr;
    QPointF point;
    bool current = false;
    int sequenceNumber = 0;
};

} // namespace

// Works in three passes: pick the markers that take part, group them by pixel distance, then write
// the flags to all markers. With collapse off or no frame the first pass picks none, so the last
// one clears flags left from an earlier call.
void MapMarkerGrouping::regroupMarkers(const QList<QObject *> &markers, QQuickItem *frame, bool collapse) const
{
    PropertyReader reader;
    struct Shown
    {
        qsizetype index = 0;
        bool current = false;
        int sequenceNumber = 0;
    };
    QList<Shown> shown;
    // Kept parallel to the input, with null for an object that is not a QQuickItem, so an index
    // means the same marker in every pass.
    QList<QQuickItem *> items(markers.size(), nullptr);
    for (qsizetype i = 0; i < markers.size(); ++i) {
        auto *marker = qobject_cast<QQuickItem *>(markers.at(i));
        items[i] = marker;
        if (!collapse || !frame || !marker || !reader.read(marker, "hasMarker").toBool() || !reader.read(marker, "projected").toBool()) {
            continue;
        }
        const QObject *item = reader.read(marker, "item").value<QObject *>();
        if (!item) {
            continue;
        }
        Shown entry;
        entry.index = i;
        // An item also counts as current when one of its children is, so its marker gets the same
        // precedence.
        entry.current = reader.read(item, "isCurrentItem").toBool() || reader.read(item, "hasCurrentChildItem").toBool();
        entry.sequenceNumber = reader.read(item, "sequenceNumber").toInt();
        shown.append(entry);
    }
    // Since the earliest point wins, this order keeps a current marker from collapsing into one
    // that is not current. The stable sort leaves equal sequence numbers in list order.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) {
        if (a.current != b.current) {
            return a.current;
        }
        return a.sequenceNumber < b.sequenceNumber;
    });
    // Every marker stands alone unless its group says otherwise.
    QList<char> collapsed(markers.size(), 0);
    QList<char> grouped(markers.size(), 0);
    if (!shown.isEmpty()) {
        QList<QPointF> points;
        points.reserve(shown.size());
        for (const Shown &entry : std::as_const(shown)) {
            QQuickItem *marker = items.at(entry.index);
            // Anchor points are local to each marker; only in the frame's coordinates can their
            // distances be compared.
            points.append(marker->mapToItem(frame, reader.read(marker, "anchorPoint").toPointF()));
        }
        double distance = 0.0;
        // The largest distance asked for applies to all: markers with 20 and 32 are both grouped
        // at 32.
        for (const Shown &entry : std::as_const(shown)) {
            distance = std::max(distance, reader.read(items.at(entry.index), "groupingDistance").toDouble());
        }
        const QList<int> representative = representatives(points, distance);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // This is a position in the sorted list. It must go through shown to reach the
            // marker's index in the input, which collapsed and grouped use.
            const int first = representative.at(i);
            if (first != i) {
                // The member is hidden behind its representative, which is flagged as standing for
                // others; a marker alone gets neither flag.
                collapsed[shown.at(i).index] = 1;
                grouped[shown.at(first).index] = 1;
            }
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *marker = items.at(i);
        if (!marker) {
            continue;
        }
        // Written only on a difference, so an unchanged marker does not set off its bindings
        // again.
        if (reader.read(marker, "collapsed").toBool() != bool(collapsed.at(i))) {
            marker->setProperty("collapsed", bool(collapsed.at(i)));
        }
        if (reader.read(marker, "grouped").toBool() != bool(grouped.at(i))) {
            marker->setProperty("grouped", bool(grouped.at(i)));
        }
    }
}

// Builds the groups from the mission items themselves, without needing marker objects. Items
// without a usable coordinate or a place on the screen are in no group; an item that stands alone
// forms a group of one.
QList<MapMarkerGrouping::MarkerGroup> MapMarkerGrouping::missionMarkerGroups(QObject *map, QAbstractItemModel *items, double distance,
                                                                            bool takeoffAtLaunch)
{
    QList<MarkerGroup> groups;
    if (!map || !items) {
        return groups;
    }
    // A map that implements the projection interface is asked directly; any other is asked by name
    // through its fromCoordinate method.
    const auto *projection = dynamic_cast<const MapScreenProjection *>(map);
    // Finds the role number by its name; -1 means the model names no such role.
    const int objectRole = items->roleNames().key(QByteArrayLiteral("object"), -1);
    PropertyReader reader;
    QList<MarkerEntry> entries;
    entries.reserve(items->rowCount());
    for (int row = 0; row < items->rowCount(); ++row) {
        QObject *item = items->data(items->index(row, 0), objectRole).value<QObject *>();
        if (!item || !reader.read(item, "isSimpleItem").toBool()) {
            continue;
        }
        const bool specifiesCoordinate = reader.read(item, "specifiesCoordinate").toBool();
        // Lets a takeoff item take part even when it specifies no coordinate of its own.
        const bool takeoff = takeoffAtLaunch && reader.read(item, "isTakeoffItem").toBool();
        if (!specifiesCoordinate && !takeoff) {
            continue;
        }
        QGeoCoordinate coordinate = specifiesCoordinate ? reader.read(item, "coordinate").value<QGeoCoordinate>() : QGeoCoordinate();
        // The takeoff item's own coordinate goes first; the launch position only fills in when
        // that one is invalid.
        if (takeoff && !coordinate.isValid()) {
            const QVariant launch = reader.read(item, "launchCoordinate");
            if (launch.isValid()) {
                coordinate = launch.value<QGeoCoordinate>();
            }
        }
        if (!coordinate.isValid() || !std::isfinite(coordinate.latitude()) || !std::isfinite(coordinate.longitude())) {
            continue;
        }
        QPointF point;
        if (projection) {
            // The projection gives no point for a coordinate it cannot place in the view, and the
            // item is then left out.
            const std::optional<QPointF> shown = projection->viewPointOf(coordinate);
            if (!shown) {
                continue;
            }
            point = *shown;
        } else if (!QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false))) {
            // invokeMethod fails when the map offers no matching method, and point would then say
            // nothing about the item.
            continue;
        }
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
            continue;
        }
        MarkerEntry entry;
        entry.item = item;
        entry.point = point;
        entry.current = reader.read(item, "isCurrentItem").toBool() || reader.read(item, "hasCurrentChildItem").toBool();
        entry.sequenceNumber = reader.read(item, "sequenceNumber").toInt();
        entries.append(entry);
    }
    // The same precedence as in regroupMarkers, so a current item is not represented by one that
    // is not current.
    std::stable_sort(entries.begin(), entries.end(), [](const MarkerEntry &a, const MarkerEntry &b) {
        if (a.current != b.current) {
            return a.current;
        }
        return a.sequenceNumber < b.sequenceNumber;
    });
    QList<QPointF> points;
    points.reserve(entries.size());
    for (const MarkerEntry &entry : std::as_const(entries)) {
        points.append(entry.point);
    }
    const QList<int> representative = representatives(points, distance);

    // Groups in the order of their representatives; each group's items by sequence number.
    QHash<int, int> groupOfRepresentative;
    // Holds pointers into entries, which must therefore not grow or be sorted again from here on.
    // The index of a group here is also its index in groups.
    QList<QList<const MarkerEntry *>> members;
    for (int i = 0; i < entries.size(); ++i) {
        const int r = representative.at(i);
        auto it = groupOfRepresentative.constFind(r);
        // A representative precedes all its members, so the entry that opens a group is the
        // representative itself.
        if (it == groupOfRepresentative.constEnd()) {
            it = groupOfRepresentative.insert(r, int(members.size()));
            members.append(QList<const MarkerEntry *>());
            MarkerGroup group;
            group.representative = entries.at(r).item;
            groups.append(group);
        }
        members[it.value()].append(&entries.at(i));
    }
    for (int g = 0; g < members.size(); ++g) {
        QList<const MarkerEntry *> &group = members[g];
        // Undoes the precedence of the current item for the listing: if 7 is current and
        // represents 5 and 6, the items read 5, 6, 7 while the representative stays 7.
        std::stable_sort(group.begin(), group.end(), [](const MarkerEntry *a, const MarkerEntry *b) { return a->sequenceNumber < b->sequenceNumber; });
        QList<QObject *> &groupItems = groups[g].items;
        groupItems.reserve(group.size());
        for (const MarkerEntry *entry : std::as_const(group)) {
            groupItems.append(entry->item);
        }
    }
    return groups;
}

MissionMarkerGroups::MissionMarkerGroups(QObject *parent)
    : QObject(parent)
{
    // With a zero interval the timer fires when control returns to the event loop, so many changes
    // in a row lead to one regroup.
    _regroupTimer.setSingleShot(true);
    _regroupTimer.setInterval(0);
    connect(&_regroupTimer, &QTimer::timeout, this, &MissionMarkerGroups::regroup);
    scheduleRegroup();
}

// The map's class is known only at run time, so signals are looked up by signature and those it
// lacks are passed over. That is why setMap can try a signal both with and without its argument.
// scheduleRegroup has to stay a slot, or its lookup by name finds nothing.
void MissionMarkerGroups::_connectMapSignal(const char *signature)
{
    const int signal = _map->metaObject()->indexOfSignal(signature);
    if (signal >= 0) {
        _mapConnections.append(connect(_map.data(), _map->metaObject()->method(signal), this,
                                       metaObject()->method(metaObject()->indexOfSlot("scheduleRegroup()"))));
    }
}

void MissionMarkerGroups::setMap(QObject *map)
{
    if (_map == map) {
        return;
    }
    // The previous map may live on; its signals must no longer start a regroup here.
    for (const QMetaObject::Connection &connection : std::as_const(_mapConnections)) {
        disconnect(connection);
    }
    _mapConnections.clear();
    _map = map;
    if (map) {
        // Groups are made in pixels: they change with the zoom, and after a pan brought others
        // into view; not with each step of a pan.
        for (const char *signature : {"mapPanStop()", "mapReadyChanged(bool)", "mapReadyChanged()", "zoomLevelChanged(double)", "zoomLevelChanged()"}) {
            _connectMapSignal(signature);
        }
    }
    scheduleRegroup();
    emit mapChanged();
}

void MissionMarkerGroups::setTakeoffAtLaunch(bool takeoffAtLaunch)
{
    if (_takeoffAtLaunch != takeoffAtLaunch) {
        _takeoffAtLaunch = takeoffAtLaunch;
        scheduleRegroup();
        emit takeoffAtLaunchChanged();
    }
}

void MissionMarkerGroups::setMissionItems(QAbstractItemModel *items)
{
    if (_items == items) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_modelConnections)) {
        disconnect(connection);
    }
    _modelConnections.clear();
    // The watches belong to the previous list's items and have to go before the new list is taken
    // in.
    _unwatchItems();
    _items = items;
    if (items) {
        // Rows arriving in many batches: only the new ones are watched.
        _modelConnections << connect(items, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            // Further changes to these items matter from now on, and the new rows themselves
            // already call for a regroup.
            _watchItems(first, last);
            scheduleRegroup();
        }) << connect(items, &QAbstractItemModel::rowsRemoved, this, &MissionMarkerGroups::scheduleRegroup)
                         << connect(items, &QAbstractItemModel::rowsMoved, this, &MissionMarkerGroups::scheduleRegroup)
                         << connect(items, &QAbstractItemModel::dataChanged, this, &MissionMarkerGroups::scheduleRegroup)
                         << connect(items, &QAbstractItemModel::modelReset, this, [this]() {
                                // After a reset no earlier row can be relied on, so all watches
                                // are dropped and built anew, with the role looked up again.
                                _unwatchItems();
                                _itemWatch.watchAllRows(_items, _objectRole());
                                scheduleRegroup();
                            });
        _itemWatch.watchAllRows(items, _objectRole());
    }
    scheduleRegroup();
    emit missionItemsChanged();
}

// The distance is in the map's pixels and takes effect with the next regroup, not on return.
void MissionMarkerGroups::setDistance(double distance)
{
    if (_distance != distance) {
        _distance = distance;
        scheduleRegroup();
        emit distanceChanged();
    }
}

// Looked up on each call rather than stored, so it fits whichever model is set; -1 without a model
// or a role of that name.
int MissionMarkerGroups::_objectRole() const
{
    return _items ? _items->roleNames().key(QByteArrayLiteral("object"), -1) : -1;
}

/// A marker moves, renumbers or becomes current on the item itself, not in the list.
void MissionMarkerGroups::_watchItems(int firstRow, int lastRow)
{
    _itemWatch.watchRows(_items, _objectRole(), firstRow, lastRow);
}

void MissionMarkerGroups::_unwatchItems()
{
    _itemWatch.clear();
}

void MissionMarkerGroups::scheduleRegroup()
{
    // Starting a running timer only restarts it, so repeated calls still end in a single timeout.
    _regroupTimer.start();
}

void MissionMarkerGroups::regroup()
{
    // A direct call also settles a pending one, which would otherwise repeat the same work.
    _regroupTimer.stop();
    // Thousands of items just taken in are watched over the next turns; their places are read
    // now, and once they are all watched once more.
    _itemWatch.catchUpInSteps();
    _groups.clear();
    _groupOfItem.clear();
    // Only a map that shows something places its markers.
    const QVariant ready = _map ? _map->property("mapReady") : QVariant();
    // A map without a mapReady property gives an invalid variant and counts as ready. When the
    // condition fails, the groups stay empty and are still announced below.
    if (_map && _items && (!ready.isValid() || ready.toBool())) {
        _groups = MapMarkerGrouping::missionMarkerGroups(_map.data(), _items.data(), _distance, _takeoffAtLaunch);
    }
    _groupOfItem.reserve(_groups.size());
    for (int g = 0; g < _groups.size(); ++g) {
        // Maps each item to its group's position in _groups. Both are rebuilt together here, as
        // the lookups below use that position without checking it.
        for (const QObject *item : std::as_const(_groups.at(g).items)) {
            _groupOfItem.insert(item, g);
        }
    }
    // Raised before the signal, so a receiver reads the new number. It rises with each pass, even
    // when the groups come out the same.
    ++_revision;
    emit regrouped();
}

QVariant MissionMarkerGroups::groupForItem(QObject *item) const
{
    const auto it = _groupOfItem.constFind(item);
    if (!item || (it == _groupOfItem.constEnd())) {
        // A typed null reaches QML as null, which a binding can test for, when the item is in no
        // group.
        return QVariant::fromValue<QObject *>(nullptr);
    }
    const MapMarkerGrouping::MarkerGroup &group = _groups.at(it.value());
    QVariantList items;
    items.reserve(group.items.size());
    for (QObject *member : group.items) {
        items.append(QVariant::fromValue(member));
    }
    // The items come in sequence order, so the representative need not be the first of them.
    return QVariantMap{{QStringLiteral("items"), items}, {QStringLiteral("representative"), QVariant::fromValue(group.representative)}};
}

bool MissionMarkerGroups::isRepresentative(const QObject *item) const
{
    // True for an item that stands alone as well, since it represents its own group; false for
    // null and for an item left out of the grouping.
    const auto it = _groupOfItem.constFind(item);
    return (it != _groupOfItem.constEnd()) && (_groups.at(it.value()).representative == item);
}
