/*
 * Offers the flown tracks of the vehicles as list rows, each row being one short piece of a line,
 * so that a new point makes a view redraw one piece and not the whole track. Points arrive through
 * the signals of each trajectory and go into the newest piece. When a track has too many pieces,
 * two older ones are joined and thinned. Inserted and removed rows are announced at once, while
 * changed pieces are gathered in _changed and announced together by flush. The rows run track by
 * track, so a row number depends on the piece counts of all tracks before it.
 */
#include "DroviFleetTracksModel.h"

#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "TrajectoryPoints.h"
#include "Vehicle.h"

#include <algorithm>

namespace {
constexpr int kFlushIntervalMs = 1000;
}

DroviFleetTracksModel::DroviFleetTracksModel(QObject *parent)
    : QAbstractListModel(parent)
{
    _flushTimer.setInterval(kFlushIntervalMs);
    (void) connect(&_flushTimer, &QTimer::timeout, this, &DroviFleetTracksModel::flush);
}

// QObject drops its connections only in the base destructor, when the members of this class are
// already gone; cutting them here keeps a late signal from reaching those members.
DroviFleetTracksModel::~DroviFleetTracksModel()
{
    for (const Track &track : std::as_const(_tracks)) {
        for (const QMetaObject::Connection &connection : track.connections) {
            (void) disconnect(connection);
        }
    }
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
}

int DroviFleetTracksModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    int rows = 0;
    for (const Track &track : _tracks) {
        rows += int(track.pieces.size());
    }
    return rows;
}

QVariant DroviFleetTracksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid()) {
        return {};
    }
    // The row is reduced by each track's piece count until it falls inside one. With tracks of 3
    // and 2 pieces, row 4 becomes 1 in the second track, its last piece.
    int row = index.row();
    for (const Track &track : _tracks) {
        if (row >= track.pieces.size()) {
            row -= int(track.pieces.size());
            continue;
        }
        switch (role) {
        case PathRole: {
            QVariantList path;
            const QList<QGeoCoordinate> &points = track.pieces.at(row).points;
            path.reserve(points.size());
            for (const QGeoCoordinate &point : points) {
                path.append(QVariant::fromValue(point));
            }
            return path;
        }
        case VehicleIdRole:
            return track.vehicleId;
        default:
            return {};
        }
    }
    return {};
}

QHash<int, QByteArray> DroviFleetTracksModel::roleNames() const
{
    return {{PathRole, "path"}, {VehicleIdRole, "vehicleId"}};
}

void DroviFleetTracksModel::setFollowVehicles(bool follow)
{
    if (follow == _followVehicles) {
        return;
    }
    _followVehicles = follow;
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
    _managerConnections.clear();
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    if (follow && manager) {
        _managerConnections << connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviFleetTracksModel::_vehicleAdded)
                            << connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviFleetTracksModel::_vehicleRemoved);
        // Vehicles that were there before the connections were made send no vehicleAdded, so they
        // are taken in by hand.
        QmlObjectListModel *const vehicles = manager->vehicles();
        for (int i = 0; vehicles && i < vehicles->count(); ++i) {
            _vehicleAdded(vehicles->value<Vehicle *>(i));
        }
    } else if (!follow) {
        // Each call removes the first track along with its rows, so the loop ends; going through
        // the list while removing from it would invalidate the iteration.
        while (!_tracks.isEmpty()) {
            removeTrack(_tracks.constFirst().vehicleId);
        }
    }
    emit followVehiclesChanged();
}

void DroviFleetTracksModel::setLive(bool live)
{
    if (live == _live) {
        return;
    }
    _live = live;
    // While not live, points are still stored and their pieces marked, but no timer runs. Going
    // live announces the backlog at once instead of waiting for the next point.
    if (_live) {
        flush();
    } else {
        _flushTimer.stop();
    }
    emit liveChanged();
}

void DroviFleetTracksModel::setPieceLimits(int pieceLength, int maxPieces)
{
    // A piece needs room for the joint and at least one point of its own. With at least two pieces
    // allowed, a track that is over the limit has three or more, so there are two to join besides
    // the newest.
    _pieceLength = std::max(2, pieceLength);
    _maxPieces = std::max(2, maxPieces);
}

void DroviFleetTracksModel::_vehicleAdded(Vehicle *vehicle)
{
    if (vehicle) {
        addTrack(vehicle->id(), vehicle->trajectoryPoints());
    }
}

void DroviFleetTracksModel::_vehicleRemoved(Vehicle *vehicle)
{
    if (vehicle) {
        removeTrack(vehicle->id());
    }
}

int DroviFleetTracksModel::_trackIndex(int vehicleId) const
{
    for (int i = 0; i < _tracks.size(); ++i) {
        if (_tracks.at(i).vehicleId == vehicleId) {
            return i;
        }
    }
    return -1;
}

int DroviFleetTracksModel::_firstRow(int trackIndex) const
{
    int row = 0;
    for (int i = 0; i < trackIndex; ++i) {
        row += int(_tracks.at(i).pieces.size());
    }
    return row;
}

void DroviFleetTracksModel::addTrack(int vehicleId, TrajectoryPoints *trajectory)
{
    // Adding a vehicle again replaces its track; otherwise its points would arrive twice through
    // two sets of connections.
    removeTrack(vehicleId);
    if (!trajectory) {
        return;
    }
    Track track;
    track.vehicleId = vehicleId;
    track.trajectory = trajectory;
    // The handlers carry the vehicle id and not an index, because indexes shift when another track
    // is removed. The connections are kept so that removeTrack can cut exactly these.
    track.connections << connect(trajectory, &TrajectoryPoints::pointAdded, this,
                                 [this, vehicleId](const QGeoCoordinate &coordinate) { _addPoint(vehicleId, coordinate); })
                      << connect(trajectory, &TrajectoryPoints::updateLastPoint, this,
                                 [this, vehicleId](const QGeoCoordinate &coordinate) { _moveLastPoint(vehicleId, coordinate); })
                      << connect(trajectory, &TrajectoryPoints::pointsCleared, this, [this, vehicleId]() { _reload(vehicleId); })
                      << connect(trajectory, &QObject::destroyed, this, [this, vehicleId]() { removeTrack(vehicleId); });
    // The track has to be in the list first, as _reload finds it by id.
    _tracks.append(track);
    _reload(vehicleId);
}

void DroviFleetTracksModel::removeTrack(int vehicleId)
{
    const int index = _trackIndex(vehicleId);
    if (index < 0) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_tracks[index].connections)) {
        (void) disconnect(connection);
    }
    // The row range is taken while the track is still in the list. A track without pieces has no
    // rows, and announcing an empty range would break the model's rules, hence the tests of count.
    const int first = _firstRow(index);
    const int count = int(_tracks.at(index).pieces.size());
    if (count > 0) {
        beginRemoveRows(QModelIndex(), first, first + count - 1);
    }
    _tracks.removeAt(index);
    if (count > 0) {
        endRemoveRows();
    }
    // Marks left behind would point at pieces of a later track with the same vehicle id.
    for (auto it = _changed.begin(); it != _changed.end();) {
        it = (it->first == vehicleId) ? _changed.erase(it) : std::next(it);
    }
}

// Replaces the track's pieces with ones built from the trajectory's full list: the old rows are
// removed, then all new ones are inserted in one step. When the trajectory is empty, as after it
// was cleared, the track stays in the list without rows and waits for points.
void DroviFleetTracksModel::_reload(int vehicleId)
{
    const int index = _trackIndex(vehicleId);
    if (index < 0) {
        return;
    }
    Track &track = _tracks[index];
    const int first = _firstRow(index);
    if (!track.pieces.isEmpty()) {
        beginRemoveRows(QModelIndex(), first, first + int(track.pieces.size()) - 1);
        track.pieces.clear();
        endRemoveRows();
    }
    for (auto it = _changed.begin(); it != _changed.end();) {
        it = (it->first == vehicleId) ? _changed.erase(it) : std::next(it);
    }
    const QVariantList points = track.trajectory ? track.trajectory->list() : QVariantList();
    if (points.isEmpty()) {
        return;
    }
    // Built aside, because the rows must not appear in the model before beginInsertRows, and their
    // number is known only after the joining.
    Track built;
    for (const QVariant &point : points) {
        _appendQuietly(built, point.value<QGeoCoordinate>());
        // Joined as a track that grew point by point would have been.
        while (built.pieces.size() > _maxPieces) {
            const int older = _joinAt(built.pieces);
            built.pieces[older] = _joined(built.pieces.at(older), built.pieces.at(older + 1));
            built.pieces.removeAt(older + 1);
        }
    }
    beginInsertRows(QModelIndex(), first, first + int(built.pieces.size()) - 1);
    _tracks[index].pieces = built.pieces;
    endInsertRows();
    for (const Piece &piece : std::as_const(built.pieces)) {
        _pointsHanded += piece.points.size();
    }
}

// Sends no signals, so it is only for a track that is not in the model yet. A full piece is
// followed by one that starts with its last point, so that the drawn line has no gap: with a
// length of 3, the points a, b, c, d, e become a b c and c d e.
void DroviFleetTracksModel::_appendQuietly(Track &track, const QGeoCoordinate &coordinate)
{
    if (track.pieces.isEmpty()) {
        track.pieces.append(Piece{});
    }
    if (track.pieces.constLast().points.size() >= _pieceLength) {
        Piece next;
        next.points.append(track.pieces.constLast().points.constLast());
        track.pieces.append(next);
    }
    track.pieces.last().points.append(coordinate);
}

void DroviFleetTracksModel::_addPoint(int vehicleId, const QGeoCoordinate &coordinate)
{
    const int index = _trackIndex(vehicleId);
    if (index < 0) {
        return;
    }
    Track &track = _tracks[index];
    // There is still room, so the row stays and only its path changes; the view hears of it at the
    // next flush.
    if (!track.pieces.isEmpty() && track.pieces.constLast().points.size() < _pieceLength) {
        track.pieces.last().points.append(coordinate);
        _markChanged(index, int(track.pieces.size()) - 1);
        return;
    }
    // A new piece, from the last point of the one before.
    Piece next;
    if (!track.pieces.isEmpty()) {
        next.points.append(track.pieces.constLast().points.constLast());
    }
    next.points.append(coordinate);
    // The new piece goes behind the track's last one, which is in the middle of the model when
    // other tracks follow.
    const int row = _firstRow(index) + int(track.pieces.size());
    beginInsertRows(QModelIndex(), row, row);
    track.pieces.append(next);
    endInsertRows();
    _pointsHanded += next.points.size();
    // Only after endInsertRows, because joining pieces removes a row and the two announcements
    // must not overlap.
    _bound(index);
}

void DroviFleetTracksModel::_moveLastPoint(int vehicleId, const QGeoCoordinate &coordinate)
{
    const int index = _trackIndex(vehicleId);
    if (index < 0) {
        return;
    }
    Track &track = _tracks[index];
    // The newest piece holds its joint and a point of its own unless it is the first: the joint
    // is never what moves.
    if (track.pieces.isEmpty() || track.pieces.constLast().points.isEmpty()) {
        _addPoint(vehicleId, coordinate);
        return;
    }
    // The point is replaced and not appended, so the piece keeps its length and no row is added.
    track.pieces.last().points.last() = coordinate;
    _markChanged(index, int(track.pieces.size()) - 1);
}

// Two full pieces of 5 points share one, which leaves 9 in all; taking indexes 0, 2, 4, 6 and 8
// gives 5 again, so a joined piece is no longer than a full one. With an even number, such as 8,
// the step misses the last point, and it is added separately.
DroviFleetTracksModel::Piece DroviFleetTracksModel::_joined(const Piece &older, const Piece &newer)
{
    // Every other point of both (the newer begins with the older's last point), the first and
    // the last kept, so that the joints with the pieces around stay where they were.
    QList<QGeoCoordinate> all = older.points;
    all.append(newer.points.mid(1));
    Piece joined;
    joined.thinning = std::max(older.thinning, newer.thinning) + 1;
    joined.points.reserve(all.size() / 2 + 2);
    for (qsizetype i = 0; i < all.size(); i += 2) {
        joined.points.append(all.at(i));
    }
    if ((all.size() % 2) == 0 && !all.isEmpty()) {
        joined.points.append(all.constLast());
    }
    return joined;
}

// Joining equals first spreads the loss of detail, so that the oldest part of a track is not
// thinned again each time. For thinnings 2, 1, 1, 0 the answer is 1, and the join leaves 2, 2, 0.
int DroviFleetTracksModel::_joinAt(const QList<Piece> &pieces)
{
    // The oldest two neighbouring finished pieces (the newest one is still growing) of the same
    // thinning; the oldest two when there are none.
    for (int i = 0; i + 2 < pieces.size(); ++i) {
        if (pieces.at(i).thinning == pieces.at(i + 1).thinning) {
            return i;
        }
    }
    return 0;
}

void DroviFleetTracksModel::_bound(int trackIndex)
{
    while (_tracks.at(trackIndex).pieces.size() > _maxPieces) {
        Track &track = _tracks[trackIndex];
        const int older = _joinAt(track.pieces);
        const int vehicleId = track.vehicleId;
        // The joined piece takes the older one's place, so only the row behind it has to go; the
        // new path is announced through the mark set below.
        track.pieces[older] = _joined(track.pieces.at(older), track.pieces.at(older + 1));
        const int first = _firstRow(trackIndex);
        beginRemoveRows(QModelIndex(), first + older + 1, first + older + 1);
        _tracks[trackIndex].pieces.removeAt(older + 1);
        endRemoveRows();
        // The pieces after the joined ones moved up by one.
        QSet<QPair<int, int>> changed;
        // Marks name pieces by position and must follow the shift. After joining pieces 1 and 2, a
        // mark on 4 becomes 3 and a mark on 2 becomes 1, the joined piece itself.
        for (const QPair<int, int> &entry : std::as_const(_changed)) {
            changed.insert((entry.first == vehicleId && entry.second > older) ? qMakePair(vehicleId, entry.second - 1) : entry);
        }
        _changed = changed;
        _markChanged(trackIndex, older);
    }
}

// Being a set, _changed holds a piece once however many points it received. The timer is started
// only when idle: restarting it at each point would put the flush off for as long as points keep
// arriving faster than its interval.
void DroviFleetTracksModel::_markChanged(int trackIndex, int piece)
{
    _changed.insert({_tracks.at(trackIndex).vehicleId, piece});
    if (_live && !_flushTimer.isActive()) {
        _flushTimer.start();
    }
}

QList<QList<QGeoCoordinate>> DroviFleetTracksModel::pieces(int vehicleId) const
{
    QList<QList<QGeoCoordinate>> result;
    const int index = _trackIndex(vehicleId);
    if (index >= 0) {
        for (const Piece &piece : _tracks.at(index).pieces) {
            result.append(piece.points);
        }
    }
    return result;
}

void DroviFleetTracksModel::flush()
{
    _flushTimer.stop();
    // The marks are taken out before any signal is sent, so a change made while a view handles one
    // is kept for the next flush and does not disturb this loop.
    const QSet<QPair<int, int>> changed = std::exchange(_changed, {});
    for (const QPair<int, int> &entry : changed) {
        const int index = _trackIndex(entry.first);
        // A mark without a matching piece is skipped, since its row number would belong to another
        // track or to none.
        if (index < 0 || entry.second >= _tracks.at(index).pieces.size()) {
            continue;
        }
        // Only the path is named as changed, so delegates do not read the vehicle id again.
        const QModelIndex row = this->index(_firstRow(index) + entry.second);
        _pointsHanded += _tracks.at(index).pieces.at(entry.second).points.size();
        emit dataChanged(row, row, {PathRole});
    }
    emit flushed();
}
