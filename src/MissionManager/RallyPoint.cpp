/*
 * Turns edits of three facts into one coordinate signal and drives the ground lookup behind the
 * altitude. A changed fact leads to coordinateChanged, which _moved hears; once terrain is in use,
 * a new position starts the delay timer, the timer sends a query, and _terrainDataReceived writes
 * the height back through the altitude fact. Pending and ready are not stored but computed from
 * the timer, the query pointer, the failure flag and the frame. A method that changes these
 * therefore takes a snapshot first and calls _announce last, or leaves both to its caller.
 */
#include "RallyPoint.h"

#include "FactMetaData.h"
#include "TerrainQuery.h"

#include <cmath>

namespace RallyPointDetail {

/// The metadata of the three facts, read once per process.
const FactMetaData::NameToMetaDataMap &metaDataMap()
{
    // The map is allocated once and not deleted, so the metadata handed to the facts stays valid
    // for points that die late in shutdown.
    static const FactMetaData::NameToMetaDataMap *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/RallyPoint.FactMetaData.json"), nullptr));
    return *map;
}

constexpr int mavFrameGlobal = 0;            // MAV_FRAME_GLOBAL
constexpr int mavFrameGlobalRelativeAlt = 3; // MAV_FRAME_GLOBAL_RELATIVE_ALT
constexpr int mavFrameGlobalInt = 5;         // MAV_FRAME_GLOBAL_INT
constexpr int mavFrameGlobalTerrainAlt = 10; // MAV_FRAME_GLOBAL_TERRAIN_ALT
constexpr int mavFrameGlobalTerrainAltInt = 11;

/// Equal positions; a NaN never equals anything.
bool samePosition(double a, double b)
{
    // Exact comparison is enough because the query position is copied from the same facts it is
    // later compared with. That position starts as NaN, so before the first lookup it matches no
    // place.
    return a == b;
}

} // namespace RallyPointDetail

using namespace RallyPointDetail;

RallyPoint::RallyPoint(const QGeoCoordinate &coordinate, MOXAltitudeFrame::AltitudeFrame altitudeFrame, QObject *parent)
    : QObject(parent)
    , _latitudeFact(0, QStringLiteral("Latitude"), FactMetaData::valueTypeDouble, this)
    , _longitudeFact(0, QStringLiteral("Longitude"), FactMetaData::valueTypeDouble, this)
    , _altitudeFact(0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble, this)
    , _altitudeFrame(altitudeFrame)
{
    // The values go in before _setUp connects the facts, so filling a new point neither marks it
    // dirty nor counts as a hand-edited altitude.
    _latitudeFact.setRawValue(coordinate.latitude());
    _longitudeFact.setRawValue(coordinate.longitude());
    _altitudeFact.setRawValue(coordinate.altitude());
    _setUp();
}

// The copy has no parent, so whoever makes it must own it. A lookup in flight on the source still
// answers to the source alone.
RallyPoint::RallyPoint(const RallyPoint &other)
    : QObject(nullptr)
    , _latitudeFact(0, QStringLiteral("Latitude"), FactMetaData::valueTypeDouble, this)
    , _longitudeFact(0, QStringLiteral("Longitude"), FactMetaData::valueTypeDouble, this)
    , _altitudeFact(0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble, this)
    , _altitudeFrame(other._altitudeFrame)
{
    _latitudeFact.setRawValue(other._latitudeFact.rawValue());
    _longitudeFact.setRawValue(other._longitudeFact.rawValue());
    _altitudeFact.setRawValue(other._altitudeFact.rawValue());
    _setUp();
}

RallyPoint::~RallyPoint()
{
    // The query in flight finishes and deletes itself; its answer no longer comes here.
    _forgetPendingQuery();
}

void RallyPoint::_setUp()
{
    const FactMetaData::NameToMetaDataMap &map = metaDataMap();
    for (Fact *fact : {&_latitudeFact, &_longitudeFact, &_altitudeFact}) {
        // The lookup goes by the fact's name, so the names given in both constructors must match
        // the keys of the map; a fact without a match goes on without this metadata.
        if (FactMetaData *metaData = map.value(fact->name(), nullptr)) {
            fact->setMetaData(metaData, false);
        }
        (void) connect(fact, &Fact::valueChanged, this, &RallyPoint::_sendCoordinateChanged);
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() { setDirty(true); });
    }
    (void) connect(&_altitudeFact, &Fact::rawValueChanged, this, &RallyPoint::_altitudeFactRawValueChanged);

    _terrainQueryDelayTimer.setSingleShot(true);
    _terrainQueryDelayTimer.setInterval(terrainQueryDelayMs);
    (void) connect(&_terrainQueryDelayTimer, &QTimer::timeout, this, [this]() {
        // Until now the running delay made the lookup pending (and the altitude not ready).
        const StateSnapshot before{true, false};
        // A single-shot timer is already inactive when its timeout arrives, so _snapshot() would
        // say that nothing was pending; hence the fixed values. If a query starts, the state has
        // not changed and no signal goes out; if the coordinate is invalid, none starts and the
        // end of pending is announced.
        _requestTerrainAltitude();
        _announce(before);
    });
    (void) connect(this, &RallyPoint::coordinateChanged, this, &RallyPoint::_moved);
    _dirty = false;
}

double RallyPoint::defaultAltitude()
{
    const FactMetaData *metaData = metaDataMap().value(QStringLiteral("Altitude"), nullptr);
    return (metaData && metaData->defaultValueAvailable()) ? metaData->rawDefaultValue().toDouble() : 0.0;
}

QGeoCoordinate RallyPoint::coordinate() const
{
    return QGeoCoordinate(_latitudeFact.rawValue().toDouble(), _longitudeFact.rawValue().toDouble(), _altitudeFact.rawValue().toDouble());
}

void RallyPoint::setCoordinate(const QGeoCoordinate &coordinate)
{
    QGeoCoordinate target = coordinate;
    // A map position carries no altitude: the point keeps its own.
    if (std::isnan(target.altitude())) {
        target.setAltitude(_altitudeFact.rawValue().toDouble());
    }
    // This must follow the filling in of the altitude: a map position with a NaN altitude would
    // otherwise differ from the point even at the same place.
    if (target == this->coordinate()) {
        return;
    }
    // The facts change one after another, so listeners can hear the new longitude with the old
    // latitude before the complete position is sent below. No lookup goes out for such a mixed
    // position, because _moved merely restarts the delay. A different altitude counts as a hand
    // edit and ends the terrain link.
    _longitudeFact.setRawValue(target.longitude());
    _latitudeFact.setRawValue(target.latitude());
    _altitudeFact.setRawValue(target.altitude());
    emit coordinateChanged(this->coordinate());
    setDirty(true);
}

void RallyPoint::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void RallyPoint::setAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame)
{
    if (_altitudeFrame == altitudeFrame) {
        return;
    }
    // The altitude number is not converted. The frame takes part in altitudeReady: after a failed
    // lookup a Relative point is ready, and making it Absolute turns that off, which _announce
    // reports.
    const StateSnapshot before = _snapshot();
    _altitudeFrame = altitudeFrame;
    emit altitudeFrameChanged();
    setDirty(true);
    _announce(before);
}

bool RallyPoint::terrainQueryPending() const
{
    return !_pendingQuery.isNull() || _terrainQueryDelayTimer.isActive();
}

bool RallyPoint::altitudeReady() const
{
    // A failed lookup counts in the Absolute frame alone. A Relative point at 50 still has a
    // usable height, but the same 50 carried over into Absolute says nothing about the height
    // above sea level.
    return !terrainQueryPending() && !(_terrainQueryFailed && (_altitudeFrame == MOXAltitudeFrame::AltitudeFrameAbsolute));
}

void RallyPoint::changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame, double seedAltitude, bool seedFromTerrain)
{
    const StateSnapshot before = _snapshot();
    const bool terrainSeed = (altitudeFrame == MOXAltitudeFrame::AltitudeFrameAbsolute) && seedFromTerrain;
    if (!terrainSeed) {
        // Without a terrain seed the old link goes first, so a late answer can neither overwrite
        // seedAltitude nor switch the frame to Absolute.
        _cancelTerrainLink();
        _setTerrainQueryFailed(false);
    }
    if (altitudeFrame != _altitudeFrame) {
        if (terrainSeed) {
            // The frame changes when the ground height arrives.
            _terrainQueryDelayTimer.stop();
            _setTerrainQueryFailed(false);
            _switchToAbsoluteOnFailure = true;
            _requestTerrainAltitude();
        } else {
            setAltitudeFrame(altitudeFrame);
            _altitudeFact.setRawValue(seedAltitude);
        }
    }
    _announce(before);
}

void RallyPoint::useTerrainAltitude(bool switchToAbsoluteOnFailure)
{
    const StateSnapshot before = _snapshot();
    // The lookup starts at once, so a delay left from an earlier move would merely repeat it. A
    // move made before the first height arrives is caught by the position check in
    // _terrainDataReceived, not by _moved.
    _terrainQueryDelayTimer.stop();
    _setTerrainQueryFailed(false);
    _switchToAbsoluteOnFailure = switchToAbsoluteOnFailure;
    _requestTerrainAltitude();
    _announce(before);
}

int RallyPoint::mavFrameForAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame)
{
    switch (altitudeFrame) {
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
        return mavFrameGlobal;
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        return mavFrameGlobalTerrainAlt;
    default:
        return mavFrameGlobalRelativeAlt;
    }
}

// Not an exact inverse of mavFrameForAltitudeFrame: 5 is written back as 0, 11 as 10, and an
// unlisted frame such as 2 as 3.
MOXAltitudeFrame::AltitudeFrame RallyPoint::altitudeFrameForMavFrame(int mavFrame)
{
    switch (mavFrame) {
    case mavFrameGlobal:
    case mavFrameGlobalInt:
        return MOXAltitudeFrame::AltitudeFrameAbsolute;
    case mavFrameGlobalTerrainAlt:
    case mavFrameGlobalTerrainAltInt:
        return MOXAltitudeFrame::AltitudeFrameTerrain;
    default:
        return MOXAltitudeFrame::AltitudeFrameRelative;
    }
}

void RallyPoint::_sendCoordinateChanged()
{
    emit coordinateChanged(coordinate());
}

void RallyPoint::_moved(const QGeoCoordinate &coordinate)
{
    if (!_terrainAltitudeInUse) {
        return;
    }
    // The comparison is with the position last asked about. Writing a ground height also sends
    // coordinateChanged, but at the same latitude and longitude, so an answer does not set off
    // another lookup.
    if (!samePosition(coordinate.latitude(), _queryLatitude) || !samePosition(coordinate.longitude(), _queryLongitude)) {
        // The lookup runs once the point has rested for the delay.
        const StateSnapshot before = _snapshot();
        // Starting a running timer begins the delay anew: moves at 0, 200 and 400 ms lead to one
        // lookup at 900 ms.
        _terrainQueryDelayTimer.start();
        _announce(before);
    }
}

void RallyPoint::_altitudeFactRawValueChanged()
{
    // Set while _terrainDataReceived writes the ground height; without this check that write would
    // end the link it has just set up.
    if (_updatingFromTerrain) {
        return;
    }
    // An altitude typed by the operator ends terrain following.
    const StateSnapshot before = _snapshot();
    _cancelTerrainLink();
    _setTerrainQueryFailed(false);
    _announce(before);
}

void RallyPoint::_requestTerrainAltitude()
{
    // The callers announce what changed in the pending state.
    const QGeoCoordinate here = coordinate();
    if (!here.isValid()) {
        return;
    }
    // The position is kept with the question, because the answer brings heights but no place to
    // compare with.
    _queryLatitude = here.latitude();
    _queryLongitude = here.longitude();
    _forgetPendingQuery();
    auto *query = new TerrainAtCoordinateQuery(true /* autoDelete */);
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this, &RallyPoint::_terrainDataReceived);
    // Connection and pointer are in place before the request, so an answer delivered from within
    // requestData would be handled too.
    _pendingQuery = query;
    query->requestData({here});
}

void RallyPoint::_terrainDataReceived(bool success, const QList<double> &heights)
{
    const StateSnapshot before = _snapshot();
    _pendingQuery = nullptr;
    const QGeoCoordinate here = coordinate();
    if (!samePosition(here.latitude(), _queryLatitude) || !samePosition(here.longitude(), _queryLongitude)) {
        // The point moved while the answer was on its way: ask again where it is now.
        _requestTerrainAltitude();
        _announce(before);
        return;
    }
    // Read after the position check, so a repeated lookup keeps the wish to switch on failure, and
    // cleared here so that it serves one answer.
    const bool switchToAbsolute = _switchToAbsoluteOnFailure;
    _switchToAbsoluteOnFailure = false;
    // A height the terrain data does not know is no altitude.
    if (success && !heights.isEmpty() && std::isfinite(heights.first())) {
        _setTerrainQueryFailed(false);
        _terrainAltitudeInUse = true;
        // This holds back the hand-edit handling alone; the new height still marks the point
        // dirty.
        _updatingFromTerrain = true;
        setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);
        _altitudeFact.setRawValue(heights.first());
        _updatingFromTerrain = false;
    } else {
        // _terrainAltitudeInUse is left as it was, so a point already following the ground tries
        // again after its next move.
        if (switchToAbsolute) {
            setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);
        }
        _setTerrainQueryFailed(true);
    }
    _announce(before);
}

void RallyPoint::_cancelTerrainLink()
{
    _terrainAltitudeInUse = false;
    _switchToAbsoluteOnFailure = false;
    _terrainQueryDelayTimer.stop();
    _forgetPendingQuery();
}

void RallyPoint::_forgetPendingQuery()
{
    if (_pendingQuery) {
        (void) disconnect(_pendingQuery, nullptr, this, nullptr);
    }
    _pendingQuery = nullptr;
}

void RallyPoint::_setTerrainQueryFailed(bool failed)
{
    if (_terrainQueryFailed != failed) {
        _terrainQueryFailed = failed;
        emit terrainQueryFailedChanged();
    }
}

void RallyPoint::_announce(const StateSnapshot &before)
{
    const StateSnapshot after = _snapshot();
    // Only the difference between start and end counts. When a lookup fails and leaves the point
    // Absolute, the state goes from pending and not ready to not pending and not ready, so the
    // pending signal goes out alone.
    if (before.pending != after.pending) {
        emit terrainQueryPendingChanged();
    }
    if (before.ready != after.ready) {
        emit altitudeReadyChanged();
    }
}
