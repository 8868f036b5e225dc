// Terrain following of transect patterns: the heights along all transects (calc-above-terrain
// frame) and under loaded terrain-frame waypoints, and the flown path built from them.

#include "TransectStyleComplexItem.h"

#include "MOXGeo.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "TerrainQuery.h"

#include <QtCore/QMetaEnum>

#include <algorithm>
#include <cmath>

namespace TransectStyleTerrainDetail {

// Gives the enumerator's name for log messages. For a number that is no AltitudeFrame value,
// valueToKey returns null, which becomes an empty string here, so it can be called with an
// unexpected mode.
QString terrainFrameName(int frame)
{
    return QString::fromLatin1(QMetaEnum::fromType<MOXAltitudeFrame::AltitudeFrame>().valueToKey(frame));
}

} // namespace TransectStyleTerrainDetail

using namespace TransectStyleTerrainDetail;

// Drops the delayed request and any outstanding answer. The queries are disconnected rather than
// deleted, so one that still finishes can no longer deliver heights for geometry that has since
// changed.
void TransectStyleComplexItem::_forgetTerrainQueries()
{
    _terrainQueryTimer.stop();
    if (_currentPolyPathQuery) {
        (void) disconnect(_currentPolyPathQuery, nullptr, this, nullptr);
        _currentPolyPathQuery = nullptr;
    }
    if (_currentCoordQuery) {
        (void) disconnect(_currentCoordQuery, nullptr, this, nullptr);
        _currentCoordQuery = nullptr;
    }
    // The next path request appends to these two lists, so entries left over from a dropped
    // request would make its answer fail the count check in splitPathHeights.
    _pendingPathSampleCounts.clear();
    _pendingPathPieceLengths.clear();
}

// Cuts the flat answer into consecutive runs, one per piece, in the order the samples were
// requested. With counts 3 and 2, lengths 50 and 20 and five heights, the first piece gets heights
// 0 to 2 at 25 m spacing and the second gets heights 3 and 4 at 20 m.
QList<TransectPathHeights> TransectStyleComplexItem::splitPathHeights(const QList<double> &heights, const QList<int> &sampleCounts,
                                                                     const QList<double> &pieceLengths)
{
    qsizetype total = 0;
    for (int count : sampleCounts) {
        total += count;
    }
    // A partial split would assign heights to the wrong pieces without any sign of it, so a
    // mismatch gives up the whole answer.
    if ((total != heights.count()) || (sampleCounts.count() != pieceLengths.count())) {
        return {};
    }
    QList<TransectPathHeights> pieces;
    qsizetype offset = 0;
    for (qsizetype i = 0; i < sampleCounts.count(); i++) {
        TransectPathHeights piece;
        const int count = sampleCounts.at(i);
        piece.heights = heights.mid(offset, count);
        // A run of count samples spans count - 1 gaps. A single sample has no gap, and the test
        // also avoids dividing by zero.
        piece.distanceBetween = (count > 1) ? pieceLengths.at(i) / (count - 1) : 0;
        piece.finalDistanceBetween = piece.distanceBetween;
        offset += count;
        pieces.append(piece);
    }
    return pieces;
}

// Joins the points of all transects into one polyline, so the stretch from the end of one transect
// to the start of the next is sampled too. N points therefore give N - 1 pieces, a count and order
// that _polyPathTerrainData and the path builders rely on.
void TransectStyleComplexItem::_queryTransectsPathHeightInfo()
{
    // Must come before the pending lists are filled below, because it empties them.
    _forgetTerrainQueries();
    QList<QGeoCoordinate> polyline;
    for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
        for (const TransectCoordInfo &info : transect) {
            polyline.append(info.coord);
        }
    }
    if (polyline.count() < 2) {
        return;
    }

    // Each straight piece is sampled on its own about every 30 m, ends included; the answer is
    // split back into one height list per piece.
    QList<QGeoCoordinate> samples;
    for (qsizetype i = 1; i < polyline.count(); i++) {
        const double length = polyline.at(i - 1).distanceTo(polyline.at(i));
        // Rounding up keeps the spacing at or below 30 m: a 100 m piece gets 4 + 1 = 5 samples, 25
        // m apart. The lower bound of 2 gives even a zero-length piece both its ends; the upper
        // bound caps the request, so pieces longer than about 300 km are sampled more coarsely.
        const int count = std::clamp(int(std::ceil(length / terrainSampleSpacing)) + 1, 2, 10000);
        // A corner shared by two pieces is sampled twice, once as the end of one and once as the
        // start of the next, so that each piece has its own first and last height.
        samples.append(MOXGeo::interpolatePath(polyline.at(i - 1), polyline.at(i), count));
        _pendingPathSampleCounts.append(count);
        _pendingPathPieceLengths.append(length);
    }

    auto *query = new TerrainAtCoordinateQuery(true /* autoDelete */);
    _currentPolyPathQuery = query;
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this, [this](bool success, const QList<double> &heights) {
        // The split needs the pending counts and lengths, so it has to happen before they are
        // cleared below.
        const QList<TransectPathHeights> pieces = success ? splitPathHeights(heights, _pendingPathSampleCounts, _pendingPathPieceLengths)
                                                          : QList<TransectPathHeights>();
        _currentPolyPathQuery = nullptr;
        _pendingPathSampleCounts.clear();
        _pendingPathPieceLengths.clear();
        // An answer that arrived but did not fit the counts is handled like a failed query.
        _polyPathTerrainData(success && !pieces.isEmpty(), pieces);
    });
    // Requested last, once the connection and the pending lists are in place, so that an answer is
    // handled correctly however soon it comes.
    query->requestData(samples);
}

// Takes the heights per piece and rebuilds the flown path from them. The old heights are discarded
// first, so after a failure or a mismatch the list stays empty, while the flown path itself is
// left as it was.
void TransectStyleComplexItem::_polyPathTerrainData(bool success, const QList<TransectPathHeights> &pathHeights)
{
    _rgPathHeightInfo.clear();
    emit readyForSaveStateChanged();
    if (!success) {
        return;
    }
    qsizetype points = 0;
    for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
        points += transect.count();
    }
    // Transects of 2, 2 and 4 points make 8 points and need 7 pieces: 1 + 1 + 3 inside the
    // transects and 2 between them.
    if (pathHeights.count() != points - 1) {
        // An answer for transects that have changed since it was asked for.
        qCWarning(TransectStyleComplexItemLog) << "Ignoring terrain heights for" << pathHeights.count() << "pieces; the pattern has" << (points - 1);
        return;
    }
    _rgPathHeightInfo = pathHeights;
    _adjustForAvailableTerrainData();
    // Announced a second time because the heights and the path are now in place, unlike at the
    // first signal.
    emit readyForSaveStateChanged();
}

// Asks for the ground height under each loaded waypoint whose altitude is relative to terrain. The
// coordinates are kept because the answer is matched to them by index.
void TransectStyleComplexItem::_queryMissionItemCoordHeights()
{
    _rgFlyThroughMissionItemCoords.clear();
    if (_currentCoordQuery) {
        qCWarning(TransectStyleComplexItemLog) << "Internal error: _queryMissionItemCoordHeights called multiple times";
        (void) disconnect(_currentCoordQuery, nullptr, this, nullptr);
        _currentCoordQuery = nullptr;
    }
    for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
        if (item->frame() != 10 /* MAV_FRAME_GLOBAL_TERRAIN_ALT */) {
            continue;
        }
        const MissionCommandUIInfo *info = MissionCommandTree::instance()->getUIInfo(controllerVehicle(), previousVTOLMode(), item->command());
        // Without command information only command 16, the plain waypoint, counts as flown
        // through. Commands with a standalone coordinate are left out because the vehicle does not
        // pass through that position.
        const bool coordinateItem = info ? (info->specifiesCoordinate() && !info->isStandaloneCoordinate()) : (item->command() == 16);
        if (!coordinateItem) {
            continue;
        }
        if (std::isfinite(item->param5()) && std::isfinite(item->param6())) {
            _rgFlyThroughMissionItemCoords.append(QGeoCoordinate(item->param5(), item->param6(), item->param7()));
        } else {
            // An invalid coordinate holds the place of a waypoint without a usable position, so
            // the list keeps one entry per waypoint.
            _rgFlyThroughMissionItemCoords.append(QGeoCoordinate());
        }
    }
    if (_rgFlyThroughMissionItemCoords.isEmpty()) {
        return;
    }
    auto *query = new TerrainAtCoordinateQuery(true /* autoDelete */);
    _currentCoordQuery = query;
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this, &TransectStyleComplexItem::_missionItemCoordTerrainData);
    query->requestData(_rgFlyThroughMissionItemCoords);
}

void TransectStyleComplexItem::_missionItemCoordTerrainData(bool success, const QList<double> &heights)
{
    _currentCoordQuery = nullptr;
    _rgPathHeightInfo.clear();
    emit readyForSaveStateChanged();
    if (success) {
        _rgFlyThroughMissionItemCoordsTerrainHeights = heights;
        _adjustForAvailableTerrainData();
        emit readyForSaveStateChanged();
    }
}

// Rebuilds the flown path for the altitude frame in use, then announces the altitudes that depend
// on it. The relative and absolute frames need no terrain, so they return without touching the
// path or sending signals.
void TransectStyleComplexItem::_adjustForAvailableTerrainData()
{
    switch (_cameraCalc.distanceMode()) {
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        _buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain();
        // The rate limits are applied while all the sampled points are still present; thinning
        // follows, so it judges the altitudes that will really be flown.
        _adjustForMaxRates();
        _adjustForTolerance();
        // The range is taken from the finished path, since the rate limits may have raised points
        // and the thinning may have removed some. NaN altitudes are skipped, and the range stays
        // NaN if no point has an altitude.
        _minAMSLAltitude = qQNaN();
        _maxAMSLAltitude = qQNaN();
        for (const TransectCoordInfo &info : std::as_const(_rgFlightPathCoordInfo)) {
            const double altitude = info.coord.altitude();
            if (!std::isnan(altitude)) {
                _minAMSLAltitude = std::isnan(_minAMSLAltitude) ? altitude : std::min(_minAMSLAltitude, altitude);
                _maxAMSLAltitude = std::isnan(_maxAMSLAltitude) ? altitude : std::max(_maxAMSLAltitude, altitude);
            }
        }
        // Terrain points add to or reduce the number of mission items, which shifts the numbering
        // of whatever follows this item.
        emit lastSequenceNumberChanged(lastSequenceNumber());
        break;
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        if (_loadedMissionItems.isEmpty()) {
            _buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame();
        } else {
            _buildFlightPathCoordInfoFromMissionItems();
        }
        break;
    case MOXAltitudeFrame::AltitudeFrameRelative:
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
        return;
    default:
        qCWarning(TransectStyleComplexItemLog) << "Internal Error: _adjustForAvailableTerrainData - invalid _cameraCalc.distanceMode()"
                                               << terrainFrameName(_cameraCalc.distanceMode());
        return;
    }
    emit amslEntryAltChanged(amslEntryAlt());
    emit amslExitAltChanged(amslExitAlt());
    emit minAMSLAltitudeChanged();
    emit maxAMSLAltitudeChanged();
}

// Sets each point to the ground height plus the camera distance and inserts the inner terrain
// samples. With a distance of 50 m and heights 100, 110 and 130 along a 60 m piece, the ends fly
// at 150 m and 180 m and a TerrainAdded point at 160 m is placed 30 m along.
void TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain()
{
    const double h = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    _minAMSLAltitude = qQNaN();
    _maxAMSLAltitude = qQNaN();
    if (_rgPathHeightInfo.isEmpty()) {
        qCWarning(TransectStyleComplexItemLog)
            << "TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfo terrain height needed but _rgPathHeightInfo.count() == 0";
        return;
    }
    _rgFlightPathCoordInfo.clear();
    // Walks the pieces in the order _queryTransectsPathHeightInfo sampled them: those inside a
    // transect, then the one leading to the next transect. Both loops must consume them in step,
    // or later points get the heights of other places.
    qsizetype entry = 0;
    const auto appendInterior = [&](const QGeoCoordinate &a, const QGeoCoordinate &b, const TransectPathHeights &piece) {
        const qsizetype n = piece.heights.count();
        const double d = a.distanceTo(b);
        const double azimuth = a.azimuthTo(b);
        // The first and last samples belong to the end points, which are added separately; a piece
        // with two samples therefore adds nothing here.
        for (qsizetype j = 1; j < n - 1; j++) {
            TransectCoordInfo added;
            added.coord = a.atDistanceAndAzimuth((j * d) / double(n - 1), azimuth);
            added.coord.setAltitude(h + piece.heights.at(j));
            added.role = TransectCoordRole::TerrainAdded;
            _rgFlightPathCoordInfo.append(added);
        }
    };
    for (qsizetype t = 0; t < _transects.count(); t++) {
        const QList<TransectCoordInfo> &transect = _transects.at(t);
        for (qsizetype i = 1; i < transect.count(); i++) {
            if (entry >= _rgPathHeightInfo.count()) {
                return;
            }
            const TransectPathHeights &piece = _rgPathHeightInfo.at(entry++);
            if (piece.heights.isEmpty()) {
                continue;
            }
            TransectCoordInfo a = transect.at(i - 1);
            TransectCoordInfo b = transect.at(i);
            a.coord.setAltitude(h + piece.heights.first());
            b.coord.setAltitude(h + piece.heights.last());
            // Later pieces start where the previous one ended, so adding their start as well would
            // duplicate the point.
            if (i == 1) {
                _rgFlightPathCoordInfo.append(a);
            }
            appendInterior(a.coord, b.coord, piece);
            _rgFlightPathCoordInfo.append(b);
        }
        if ((t + 1 < _transects.count()) && !transect.isEmpty() && !_transects.at(t + 1).isEmpty() && (entry < _rgPathHeightInfo.count())) {
            // Only the inner samples are added, because both ends of this connecting stretch are
            // already added as transect points.
            appendInterior(transect.last().coord, _transects.at(t + 1).first().coord, _rgPathHeightInfo.at(entry++));
        }
    }
}

// Keeps just the transects' own points, with no terrain samples in between. The altitudes stored
// are still ground height plus camera distance, so they are heights above sea level like those of
// the other builders.
void TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame()
{
    const double h = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    _minAMSLAltitude = qQNaN();
    _maxAMSLAltitude = qQNaN();
    if (_rgPathHeightInfo.isEmpty()) {
        qCWarning(TransectStyleComplexItemLog) << "TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame terrain height "
                                                  "needed but _rgPathHeightInfo.count() == 0";
        return;
    }
    _rgFlightPathCoordInfo.clear();
    qsizetype entry = 0;
    for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
        if (transect.count() < 2) {
            continue;
        }
        for (qsizetype i = 1; i < transect.count() && entry < _rgPathHeightInfo.count(); i++) {
            const TransectPathHeights &piece = _rgPathHeightInfo.at(entry++);
            if (piece.heights.isEmpty()) {
                continue;
            }
            TransectCoordInfo a = transect.at(i - 1);
            TransectCoordInfo b = transect.at(i);
            a.coord.setAltitude(h + piece.heights.first());
            b.coord.setAltitude(h + piece.heights.last());
            if (i == 1) {
                _rgFlightPathCoordInfo.append(a);
            }
            _rgFlightPathCoordInfo.append(b);
        }
        // Skips the piece that connects to the next transect, which was sampled but is not used
        // here. After the last transect this steps past the end, which is harmless because the
        // loop has finished.
        entry++;
    }
}

// Builds the path from loaded waypoints by adding the ground height to each stored altitude: 40 m
// above terrain over ground at 210 m gives 250 m. The checks come before the old path is cleared,
// so unusable heights leave it standing.
void TransectStyleComplexItem::_buildFlightPathCoordInfoFromMissionItems()
{
    _minAMSLAltitude = qQNaN();
    _maxAMSLAltitude = qQNaN();
    if (_rgFlyThroughMissionItemCoordsTerrainHeights.isEmpty()) {
        qCWarning(TransectStyleComplexItemLog)
            << "_buildFlightPathCoordInfoFromMissionItems - terrain height needed but _rgFlyThroughMissionItemCoordsTerrainHeights.count() == 0";
        return;
    }
    if (_rgFlyThroughMissionItemCoordsTerrainHeights.count() != _rgFlyThroughMissionItemCoords.count()) {
        qCWarning(TransectStyleComplexItemLog)
            << "_buildFlightPathCoordInfoFromMissionItems - _rgFlyThroughMissionItemCoordsTerrainHeights.count() != _rgFlyThroughMissionItemCoords.count()";
        return;
    }
    if (_rgFlyThroughMissionItemCoords.count() < 2) {
        qCWarning(TransectStyleComplexItemLog) << "_buildFlightPathCoordInfoFromMissionItems - rgFlyThroughMissionItemCoords.count() < 2";
        return;
    }
    _rgFlightPathCoordInfo.clear();
    for (qsizetype i = 0; i < _rgFlyThroughMissionItemCoords.count(); i++) {
        TransectCoordInfo info;
        info.coord = _rgFlyThroughMissionItemCoords.at(i);
        info.coord.setAltitude(info.coord.altitude() + _rgFlyThroughMissionItemCoordsTerrainHeights.at(i));
        info.role = TransectCoordRole::Interior;
        _rgFlightPathCoordInfo.append(info);
    }
}

// Limits the climb and descent rates by raising points, never by lowering them, so the distance to
// the ground does not shrink. A limit that is not above zero switches off its own sweep.
void TransectStyleComplexItem::_adjustForMaxRates()
{
    const double climb = terrainAdjustMaxClimbRate()->rawValue().toDouble();
    const double descent = terrainAdjustMaxDescentRate()->rawValue().toDouble();
    const double speed = _vehicleSpeed;
    if (std::isnan(speed)) {
        qCWarning(TransectStyleComplexItemLog) << "TransectStyleComplexItem::_adjustForMaxRates called with flightSpeed = NaN";
        return;
    }
    if (!(climb > 0) && !(descent > 0)) {
        return;
    }
    if (!(speed > 0) || (_rgFlightPathCoordInfo.count() < 2)) {
        return;
    }
    // One sweep from the end for climbs and one from the start for descents reach the same
    // fixed point as repeating pairwise passes until nothing changes, in linear time: a raised
    // point only ever raises its predecessor (climb) or its successor (descent).
    if (climb > 0) {
        for (qsizetype i = _rgFlightPathCoordInfo.count() - 1; i > 0; i--) {
            QGeoCoordinate &p = _rgFlightPathCoordInfo[i - 1].coord;
            const QGeoCoordinate &q = _rgFlightPathCoordInfo.at(i).coord;
            // distanceTo ignores altitude, so this is the time over the ground at the vehicle's
            // speed. Points at the same place take no time and are skipped, which avoids a
            // division by zero.
            const double t = p.distanceTo(q) / speed;
            if (!(t > 0)) {
                continue;
            }
            const double rate = (q.altitude() - p.altitude()) / t;
            // The 0.1 m/s margin leaves tiny excesses alone. At 5 m/s, a 50 m leg from 100 m to
            // 160 m takes 10 s and climbs at 6 m/s; with a limit of 2 m/s its start is raised to
            // 160 - 20 = 140 m.
            if ((rate > 0) && ((rate - climb) > 0.1)) {
                p.setAltitude(q.altitude() - (t * climb));
            }
        }
    }
    // This sweep cannot undo the first: a raised point stays below its predecessor, and a climb
    // that starts from it only becomes gentler.
    if (descent > 0) {
        for (qsizetype i = 1; i < _rgFlightPathCoordInfo.count(); i++) {
            const QGeoCoordinate &p = _rgFlightPathCoordInfo.at(i - 1).coord;
            QGeoCoordinate &q = _rgFlightPathCoordInfo[i].coord;
            const double t = p.distanceTo(q) / speed;
            if (!(t > 0)) {
                continue;
            }
            const double rate = (q.altitude() - p.altitude()) / t;
            if ((rate < 0) && ((rate + descent) < -0.1)) {
                q.setAltitude(p.altitude() - (t * descent));
            }
        }
    }
}

// Drops terrain samples that hardly change the altitude. Points of the transects themselves are
// kept whatever their altitude, since triggering and turning depend on them.
void TransectStyleComplexItem::_adjustForTolerance()
{
    if (_rgFlightPathCoordInfo.isEmpty()) {
        return;
    }
    const double tolerance = terrainAdjustTolerance()->rawValue().toDouble();
    QList<TransectCoordInfo> adjusted;
    adjusted.append(_rgFlightPathCoordInfo.first());
    double lastAltitude = _rgFlightPathCoordInfo.first().coord.altitude();
    for (qsizetype i = 1; i < _rgFlightPathCoordInfo.count(); i++) {
        const TransectCoordInfo &info = _rgFlightPathCoordInfo.at(i);
        // Compares with the last kept point rather than the direct neighbour, so a long gentle
        // slope still adds up to a new point. With a tolerance of 10 m after 150 m, samples at 155
        // and 159 are dropped and 161 is kept. The negated test also drops samples with a NaN
        // altitude.
        if ((info.role == TransectCoordRole::TerrainAdded) && !(std::fabs(info.coord.altitude() - lastAltitude) > tolerance)) {
            continue;
        }
        adjusted.append(info);
        lastAltitude = info.coord.altitude();
    }
    _rgFlightPathCoordInfo = adjusted;
}
