#include "MapViewportFilterModel.h"

#include "MapMarkerPlace.h"
#include "MapMarkerSpacing.h"
#include "MapScreenProjection.h"

#include <QtCore/QHash>
#include <QtCore/QLineF>
#include <QtCore/QMetaMethod>
#include <QtCore/QPair>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kLargeChange = 50;
/// Steps along a raised marker's line looked at for its part in front of the camera, when only
/// one of its ends is.
constexpr int kRaisedLineSteps = 8;

} // namespace

/// Where an object's marker sits: its coordinate, a takeoff item's launch coordinate, or a leg's
/// chevron.
QGeoCoordinate MapViewportFilterModel::_markerCoordinate(const QObject *object) const
{
    if (const auto *place = dynamic_cast<const MapMarkerPlace *>(object)) {
        return place->markerCoordinate();
    }
    const bool specifiesCoordinate = _properties.readBool(object, "specifiesCoordinate", true);
    QGeoCoordinate coordinate = specifiesCoordinate ? _properties.read(object, "coordinate").value<QGeoCoordinate>() : QGeoCoordinate();
    if (!coordinate.isValid() && _properties.readBool(object, "isTakeoffItem", false)) {
        coordinate = _properties.read(object, "launchCoordinate").value<QGeoCoordinate>();
    }
    if (!coordinate.isValid()) {
        // A leg of the route (a direction arrow's): its chevron sits three quarters along it.
        const auto from = _properties.read(object, "coordinate1").value<QGeoCoordinate>();
        const auto to = _properties.read(object, "coordinate2").value<QGeoCoordinate>();
        if (from.isValid() && to.isValid()) {
            coordinate = from.atDistanceAndAzimuth(0.75 * from.distanceTo(to), from.azimuthTo(to));
        }
    }
    return coordinate;
}

MapViewportFilterModel::MapViewportFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , _refilterTimer(new QTimer(this))
{
    _refilterTimer->setSingleShot(true);
    _refilterTimer->setInterval(0);
    connect(_refilterTimer, &QTimer::timeout, this, &MapViewportFilterModel::_onRefilterTimeout);
    connect(this, &QAbstractItemModel::rowsInserted, this, &MapViewportFilterModel::_updateCount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MapViewportFilterModel::_updateCount);
    connect(this, &QAbstractItemModel::modelReset, this, &MapViewportFilterModel::_updateCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &MapViewportFilterModel::_updateCount);
}

void MapViewportFilterModel::setMap(QObject *map)
{
    if (_map == map) {
        return;
    }
    disconnect(_cameraConnection);
    _map = map;
    if (map) {
        // A scene tells a new view by viewChanged(), a map item by cameraChanged(). A map item's
        // viewChanged(), if it has one, is another thing: the plan view's map has a QML property
        // "view", whose change signal it is.
        const char *signature = dynamic_cast<const MapScreenProjection *>(map) ? "viewChanged()" : "cameraChanged()";
        const int signal = map->metaObject()->indexOfSignal(signature);
        if (signal >= 0) {
            _cameraConnection = connect(map, map->metaObject()->method(signal), this,
                                        metaObject()->method(metaObject()->indexOfSlot("_viewChanged()")));
        }
    }
    _viewChanged();
    emit mapChanged();
}

void MapViewportFilterModel::setMargin(double margin)
{
    if (_margin != margin) {
        _margin = margin;
        _scheduleRefilter();
        emit marginChanged();
    }
}

void MapViewportFilterModel::setMarkerSize(const QSizeF &markerSize)
{
    if (_markerSize != markerSize) {
        _markerSize = markerSize;
        _scheduleRefilter();
        emit markerSizeChanged();
    }
}

void MapViewportFilterModel::setPassesHome(bool passesHome)
{
    if (_passesHome != passesHome) {
        _passesHome = passesHome;
        invalidateFilter();
        _updateCount();
        emit passesHomeChanged();
    }
}

void MapViewportFilterModel::setPassesAll(bool passesAll)
{
    if (_passesAll == passesAll) {
        return;
    }
    _passesAll = passesAll;
    if (passesAll) {
        invalidateFilter();
        _updateCount();
    } else {
        // Worked out at once, so that the rows in view stay as they are (their delegates kept)
        // and only the others go.
        _markAllChanged();
        _refilterNow(true);
    }
    emit passesAllChanged();
}

void MapViewportFilterModel::setMarkersRaised(bool markersRaised)
{
    if (_markersRaised == markersRaised) {
        return;
    }
    _markersRaised = markersRaised;
    // Worked out at once, so that the rows still in view keep their delegates and only the
    // others come or go.
    _markAllChanged();
    if (!_passesAll) {
        _refilterNow(true);
    }
    emit markersRaisedChanged();
}

void MapViewportFilterModel::setHeightBias(double heightBias)
{
    if (_heightBias == heightBias) {
        return;
    }
    _heightBias = heightBias;
    if (_markersRaised) {
        _markAllChanged();
    }
    emit heightBiasChanged();
}

void MapViewportFilterModel::setRepresentatives(const QVariant &representatives)
{
    _representatives = representatives;
    _scheduleRefilter();
    emit representativesChanged();
}

void MapViewportFilterModel::setMarkerGroups(MissionMarkerGroups *markerGroups)
{
    if (_markerGroups == markerGroups) {
        return;
    }
    disconnect(_markerGroupsConnection);
    _markerGroups = markerGroups;
    if (markerGroups) {
        _markerGroupsConnection = connect(markerGroups, &MissionMarkerGroups::regrouped, this, &MapViewportFilterModel::_scheduleRefilter);
    }
    _scheduleRefilter();
    emit markerGroupsChanged();
}

void MapViewportFilterModel::setSourceModel(QAbstractItemModel *model)
{
    if (sourceModel()) {
        disconnect(sourceModel(), nullptr, this, nullptr);
    }
    // Known before the rows are first filtered, which passesAll lets through at once.
    _objectRole = model ? model->roleNames().key(QByteArrayLiteral("object"), -1) : -1;
    QSortFilterProxyModel::setSourceModel(model);
    if (model) {
        // Rows arriving in many batches: only the new ones are watched and placed (a removed
        // object's connections go with it, or at worst ask for one more working out).
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            _objectRole = sourceModel()->roleNames().key(QByteArrayLiteral("object"), -1);
            _objectWatch.watchRows(sourceModel(), _objectRole, first, last);
            _markRowsChanged(first, last);
        });
        // The objects of removed rows may be deleted next: none of them is looked at again.
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row) {
                QObject *object = _objectAt(row);
                _places.remove(object);
                _changed.remove(object);
            }
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, &MapViewportFilterModel::_scheduleRefilter);
        connect(model, &QAbstractItemModel::rowsMoved, this, &MapViewportFilterModel::_scheduleRefilter);
        // The objects of the rows before a reset are usually deleted: none of them is kept as
        // accepted (a new object at a freed address would pass until the next working out).
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this]() {
            _accepted.clear();
            _shownAnywhere.clear();
            _places.clear();
            _changed.clear();
        });
        connect(model, &QAbstractItemModel::modelReset, this, &MapViewportFilterModel::_rowsChanged);
    }
    _accepted.clear();
    _shownAnywhere.clear();
    _places.clear();
    _changed.clear();
    _rowsChanged();
}

void MapViewportFilterModel::_rowsChanged()
{
    _objectRole = sourceModel() ? sourceModel()->roleNames().key(QByteArrayLiteral("object"), -1) : -1;
    // Markers move and become current on the objects themselves, not in the model. Thousands
    // of new rows are watched when next worked out, not in the pass that brought them.
    _objectWatch.clear();
    _objectWatch.watchAllRows(sourceModel(), _objectRole);
    _markAllChanged();
}

void MapViewportFilterModel::_scheduleRefilter()
{
    _refilterTimer->start(0);
}

void MapViewportFilterModel::_viewChanged()
{
    _markAllChanged();
}

void MapViewportFilterModel::_objectChanged()
{
    // Only an object of the rows is looked at again; one that left them (still watched until
    // its connections go) is not, it may be deleted before its turn.
    auto *object = sender();
    if (!object) {
        _markAllChanged();
        return;
    }
    if (_objectWatch.isAnnouncer(object)) {
        // The list's owner (a plan) tells of a move or currentness of some of its objects, not
        // which: all are looked at again, once for all it tells before the next working out.
        _announcedChange = true;
        _scheduleRefilter();
        return;
    }
    if (_places.contains(object)) {
        _changed.insert(object);
        _scheduleRefilter();
    }
}

void MapViewportFilterModel::_noteRowsChanged(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (QObject *object = _objectAt(row)) {
            _changed.insert(object);
        }
    }
}

void MapViewportFilterModel::_noteAllChanged()
{
    if (QAbstractItemModel *model = sourceModel()) {
        _changed.reserve(model->rowCount());
        _noteRowsChanged(0, model->rowCount() - 1);
    }
}

void MapViewportFilterModel::_markRowsChanged(int first, int last)
{
    _noteRowsChanged(first, last);
    _scheduleRefilter();
}

void MapViewportFilterModel::_markAllChanged()
{
    _noteAllChanged();
    _scheduleRefilter();
}

void MapViewportFilterModel::_takeAnnouncedChange()
{
    if (_announcedChange) {
        _announcedChange = false;
        _noteAllChanged();
    }
}

void MapViewportFilterModel::_onRefilterTimeout()
{
    if (_passesAll) {
        _changed.clear();
        _announcedChange = false;
        return;
    }
    if (_giveWay.putOff(*_refilterTimer)) {
        return;
    }
    _giveWay.reset();
    const qint64 startNs = EventLoopShare::nowNs();
    // Thousands of objects just taken in are watched over the next turns; they are read now, and
    // once they are all watched once more.
    _objectWatch.catchUpInSteps();
    _takeAnnouncedChange();
    if (_placeChangedObjects(startNs + qint64(placingTurnMs * 1e6))) {
        _applyPlaces();
    } else {
        _refilterTimer->start(0);
    }
    EventLoopShare::noteWork(startNs);
}

QMetaMethod MapViewportFilterModel::_fromCoordinateMethod(const QObject *map)
{
    const QMetaObject *metaObject = map->metaObject();
    return metaObject->method(metaObject->indexOfMethod("fromCoordinate(QGeoCoordinate,bool)"));
}

QObject *MapViewportFilterModel::_objectAt(int sourceRow) const
{
    QAbstractItemModel *model = sourceModel();
    if (!model || (_objectRole < 0)) {
        return nullptr;
    }
    return model->data(model->index(sourceRow, 0), _objectRole).value<QObject *>();
}

bool MapViewportFilterModel::_alwaysShown(QObject *object) const
{
    if (const auto *place = dynamic_cast<const MapMarkerPlace *>(object)) {
        return place->markerShownAnywhere();
    }
    if (!_properties.readBool(object, "isSimpleItem", true) || _properties.readBool(object, "isCurrentItem", false)
        || _properties.readBool(object, "hasCurrentChildItem", false)) {
        return true;
    }
    // A takeoff item without any place yet still shows where it will be once it has one.
    return _properties.readBool(object, "isTakeoffItem", false) && !_markerCoordinate(object).isValid();
}

bool MapViewportFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceParent)
    QObject *object = _objectAt(sourceRow);
    if (!object || (!_passesHome && (sourceRow == 0) && !_properties.readBool(object, "isSimpleItem", true))) {
        return false;
    }
    if (_passesAll) {
        return true;
    }
    if (_accepted.contains(object)) {
        return true;
    }
    // A row not looked at yet (just inserted) is read now: a pattern or the current item shows at once.
    const auto place = _places.constFind(object);
    return (place != _places.cend()) ? place->shownAnywhere : _alwaysShown(object);
}

MapViewportFilterModel::Place MapViewportFilterModel::_placeOf(QObject *object, QQuickItem *mapItem, const QMetaMethod &fromCoordinate) const
{
    Place place;
    place.shownAnywhere = _alwaysShown(object);
    const QGeoCoordinate coordinate = _markerCoordinate(object);
    if (!coordinate.isValid()) {
        return place;
    }
    if (const auto *projection = dynamic_cast<const MapScreenProjection *>(_map.data())) {
        if (_markersRaised) {
            Place raised = _raisedPlaceOf(object, coordinate, *projection);
            raised.shownAnywhere = raised.shownAnywhere || place.shownAnywhere;
            return raised;
        }
        const std::optional<QPointF> point = projection->viewPointOf(coordinate);
        if (point && std::isfinite(point->x()) && std::isfinite(point->y())) {
            place.placed = true;
            place.point = *point;
        }
        return place;
    }
    if (!mapItem || !fromCoordinate.isValid()) {
        return place;
    }
    QPointF point;
    if (fromCoordinate.invoke(mapItem, Qt::DirectConnection, Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false))
        && std::isfinite(point.x()) && std::isfinite(point.y())) {
        place.placed = true;
        place.point = point;
    }
    return place;
}

double MapViewportFilterModel::_raisedAltitude(const QObject *object) const
{
    const QVariant entry = _properties.read(object, "amslEntryAlt");
    if (entry.isValid()) {
        return entry.toDouble();
    }
    // A leg: its chevron, three quarters along it.
    const QVariant from = _properties.read(object, "coord1AMSLAlt");
    const QVariant to = _properties.read(object, "coord2AMSLAlt");
    if (from.isValid() && to.isValid()) {
        return from.toDouble() + 0.75 * (to.toDouble() - from.toDouble());
    }
    const double altitude = _markerCoordinate(object).altitude();
    return std::isfinite(altitude) ? altitude : 0.0;
}

MapViewportFilterModel::Place MapViewportFilterModel::_raisedPlaceOf(QObject *object, const QGeoCoordinate &coordinate,
                                                                     const MapScreenProjection &projection) const
{
    Place place;
    const double altitude = _raisedAltitude(object);
    if (!std::isfinite(altitude)) {
        // It stands at a height still to come: wherever that is, it has its marker.
        place.shownAnywhere = true;
        return place;
    }
    // The line from the marker down to the ground under it (up to it, where the marker stands
    // below the ground), or to sea level while the ground's height there is not known.
    const QVariant terrain = _properties.read(object, "terrainAltitude");
    const double ground = (terrain.isValid() && std::isfinite(terrain.toDouble())) ? terrain.toDouble() : std::min(0.0, altitude + _heightBias);
    QGeoCoordinate top = coordinate;
    top.setAltitude(std::max(altitude + _heightBias, ground));
    QGeoCoordinate bottom = coordinate;
    bottom.setAltitude(std::min(altitude + _heightBias, ground));
    const auto shown = [](const std::optional<QPointF> &point) {
        return point && std::isfinite(point->x()) && std::isfinite(point->y());
    };
    std::optional<QPointF> head = projection.viewPointOf(top);
    std::optional<QPointF> foot = projection.viewPointOf(bottom);
    if (shown(head) != shown(foot)) {
        // One end behind the camera: the line's part in front of it, as far as it is seen.
        const QGeoCoordinate &from = shown(head) ? top : bottom;
        const QGeoCoordinate &to = shown(head) ? bottom : top;
        std::optional<QPointF> reach;
        for (int step = 1; step < kRaisedLineSteps; ++step) {
            QGeoCoordinate between = from;
            between.setAltitude(from.altitude() + (to.altitude() - from.altitude()) * step / kRaisedLineSteps);
            const std::optional<QPointF> point = projection.viewPointOf(between);
            if (!shown(point)) {
                break;
            }
            reach = point;
        }
        if (shown(head)) {
            foot = reach ? reach : head;
        } else {
            head = reach ? reach : foot;
        }
    }
    if (!shown(head) || !shown(foot)) {
        return place;
    }
    place.placed = true;
    place.point = *head;
    place.hasFoot = true;
    place.foot = *foot;
    return place;
}

bool MapViewportFilterModel::_inViewport(const Place &place, const QRectF &viewport)
{
    if (!place.placed) {
        return false;
    }
    if (viewport.contains(place.point)) {
        return true;
    }
    if (!place.hasFoot) {
        return false;
    }
    if (viewport.contains(place.foot)) {
        return true;
    }
    const QLineF line(place.point, place.foot);
    const QLineF edges[] = {
        QLineF(viewport.topLeft(), viewport.topRight()),
        QLineF(viewport.topRight(), viewport.bottomRight()),
        QLineF(viewport.bottomRight(), viewport.bottomLeft()),
        QLineF(viewport.bottomLeft(), viewport.topLeft()),
    };
    return std::any_of(std::begin(edges), std::end(edges),
                       [&line](const QLineF &edge) { return line.intersects(edge, nullptr) == QLineF::BoundedIntersection; });
}

QSizeF MapViewportFilterModel::_mapSize() const
{
    if (const auto *projection = dynamic_cast<const MapScreenProjection *>(_map.data())) {
        return projection->viewSize();
    }
    const auto *mapItem = qobject_cast<const QQuickItem *>(_map.data());
    return mapItem ? mapItem->size() : QSizeF();
}

bool MapViewportFilterModel::_placeChangedObjects(qint64 deadlineNs)
{
    auto *mapItem = qobject_cast<QQuickItem *>(_map.data());
    if (_map && (_mapSize() != _placedMapSize)) {
        _placedMapSize = _mapSize();
        _markAllChanged();
    }
    if (_changed.isEmpty()) {
        return true;
    }
    // Looked up once: by name, the look-up (normalising the signature, walking the class's
    // methods) cost more than placing the marker, once for each of thousands of rows.
    const QMetaMethod fromCoordinate = mapItem ? _fromCoordinateMethod(mapItem) : QMetaMethod();
    constexpr int rowsBetweenClockReads = 16;
    int sinceClockRead = 0;
    for (auto it = _changed.begin(); it != _changed.end();) {
        QObject *object = *it;
        _places.insert(object, _placeOf(object, mapItem, fromCoordinate));
        it = _changed.erase(it);
        if ((deadlineNs > 0) && (++sinceClockRead == rowsBetweenClockReads)) {
            sinceClockRead = 0;
            if (EventLoopShare::nowNs() >= deadlineNs) {
                break;
            }
        }
    }
    return _changed.isEmpty();
}

void MapViewportFilterModel::refilter()
{
    if (_passesAll) {
        _refilterTimer->stop();
        _changed.clear();
        _announcedChange = false;
        return;
    }
    _refilterNow(false);
}

void MapViewportFilterModel::_refilterNow(bool filterAgain)
{
    _refilterTimer->stop();
    _giveWay.reset();
    const qint64 startNs = EventLoopShare::nowNs();
    _objectWatch.catchUpInSteps();
    _takeAnnouncedChange();
    (void) _placeChangedObjects(0);
    _applyPlaces(filterAgain);
    EventLoopShare::noteWork(startNs);
}

void MapViewportFilterModel::_applyPlaces(bool filterAgain)
{
    QSet<const QObject *> accepted;
    QSet<const QObject *> shownAnywhere;
    QAbstractItemModel *model = sourceModel();
    const QSizeF mapSize = _mapSize();
    if (_map && model) {
        const QRectF viewport(-_margin, -_margin, mapSize.width() + 2 * _margin, mapSize.height() + 2 * _margin);
        const MissionMarkerGroups *groups = _markerGroups.data();
        const bool restricted = groups || (_representatives.isValid() && !_representatives.isNull());
        QSet<const QObject *> allowed;
        if (restricted && !groups) {
            const QVariantList list = _representatives.toList();
            for (const QVariant &value : list) {
                allowed.insert(value.value<QObject *>());
            }
        }
        // Raised markers stand at their heights: all in view are drawn, over one another or not.
        MapMarkerSpacing spacing(_markersRaised ? QSizeF() : _markerSize);
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QObject *object = _objectAt(row);
            const auto place = _places.constFind(object);
            if ((place != _places.cend()) && place->shownAnywhere) {
                shownAnywhere.insert(object);
                // The current item keeps the others clear of it. The planned home and patterns
                // do not: a takeoff at the launch place is drawn over the home, as ever.
                if (_inViewport(*place, viewport) && _properties.readBool(object, "isSimpleItem", true)) {
                    (void) spacing.take(place->point);
                }
            }
        }
        // From the last row: later markers are drawn over earlier ones.
        for (int row = rows - 1; row >= 0; --row) {
            const QObject *object = _objectAt(row);
            const auto place = _places.constFind(object);
            if ((place == _places.cend()) || place->shownAnywhere) {
                continue;
            }
            if (!_inViewport(*place, viewport)
                || (restricted && !(groups ? groups->isRepresentative(object) : allowed.contains(object)))) {
                continue;
            }
            if (!spacing.take(place->point)) {
                continue;
            }
            accepted.insert(object);
        }
    }
    // Many rows coming or going at once are a new set of rows: the views take them (and let go
    // of the old) in their own steps rather than one range after another. Not raised markers,
    // which come and go as the camera turns or orbits: those that stay in view keep their
    // delegates, which would otherwise all be made again a few at a time.
    qsizetype changes = 0;
    for (const QObject *object : std::as_const(accepted)) {
        changes += _accepted.contains(object) ? 0 : 1;
    }
    changes += _accepted.size() - (accepted.size() - changes);
    const bool shownAnywhereChanged = shownAnywhere != _shownAnywhere;
    _shownAnywhere = shownAnywhere;
    if (filterAgain) {
        _accepted = accepted;
        invalidateFilter();
    } else if ((changes > kLargeChange) && !_markersRaised) {
        beginResetModel();
        _accepted = accepted;
        endResetModel();
    } else if ((changes > 0) || shownAnywhereChanged) {
        _accepted = accepted;
        invalidateFilter();
    }
    _updateCount();
}

void MapViewportFilterModel::_updateCount()
{
    const int rows = rowCount();
    if (rows != _lastCount) {
        _lastCount = rows;
        emit countChanged();
    }
}
