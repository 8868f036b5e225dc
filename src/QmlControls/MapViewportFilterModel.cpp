#include "MapViewportFilterModel.h"

#include "MapMarkerPlace.h"
#include "MapMarkerSpacing.h"
#include "MapScreenProjection.h"

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QPair>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>

#include <cmath>

namespace {

constexpr qsizetype kLargeChange = 50;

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
    if (_places.contains(object)) {
        _changed.insert(object);
        _scheduleRefilter();
    }
}

void MapViewportFilterModel::_markRowsChanged(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (QObject *object = _objectAt(row)) {
            _changed.insert(object);
        }
    }
    _scheduleRefilter();
}

void MapViewportFilterModel::_markAllChanged()
{
    if (QAbstractItemModel *model = sourceModel()) {
        _changed.reserve(model->rowCount());
        _markRowsChanged(0, model->rowCount() - 1);
    }
    _scheduleRefilter();
}

void MapViewportFilterModel::_onRefilterTimeout()
{
    if (_passesAll) {
        _changed.clear();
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
        MapMarkerSpacing spacing(_markerSize);
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QObject *object = _objectAt(row);
            const auto place = _places.constFind(object);
            if ((place != _places.cend()) && place->shownAnywhere) {
                shownAnywhere.insert(object);
                // The current item keeps the others clear of it. The planned home and patterns
                // do not: a takeoff at the launch place is drawn over the home, as ever.
                if (place->placed && viewport.contains(place->point) && _properties.readBool(object, "isSimpleItem", true)) {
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
            if (!place->placed || !viewport.contains(place->point)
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
    // of the old) in their own steps rather than one range after another.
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
    } else if (changes > kLargeChange) {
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
