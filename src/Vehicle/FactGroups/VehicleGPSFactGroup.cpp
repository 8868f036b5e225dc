/*
 * Turns the messages of one GNSS receiver into facts and position signals. GPS_RAW_INT, GPS2_RAW
 * and the two high-latency messages are brought to common units and end in _positionStep(), which
 * stores the position, updates the facts and then emits the signals. RTK and integrity messages
 * take separate paths that write their facts and arm a timeout, whose expiry puts the unknown
 * values back. The grid reference is held back from the position path: _notePositionForMgrs()
 * decides when _updateMgrs() may run, and several positions can share one conversion.
 */
#include "VehicleGPSFactGroup.h"

#include "DisplayUpdates.h"
#include "MOXGeo.h"

#include <algorithm>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMetaMethod>
#include <cmath>
#include <limits>

// The instance number is only stored here; handleMessage() and _handleGnssIntegrity() use it to
// pick the messages of this receiver.
VehicleGPSFactGroup::VehicleGPSFactGroup(QObject *parent, int instance)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GPSFact.json"), parent)
    , _instance(instance)
    , _latFact(0, QStringLiteral("lat"), FactMetaData::valueTypeDouble)
    , _lonFact(0, QStringLiteral("lon"), FactMetaData::valueTypeDouble)
    , _mgrsFact(0, QStringLiteral("mgrs"), FactMetaData::valueTypeString)
    , _hdopFact(0, QStringLiteral("hdop"), FactMetaData::valueTypeDouble)
    , _vdopFact(0, QStringLiteral("vdop"), FactMetaData::valueTypeDouble)
    , _horizontalAccuracyFact(0, QStringLiteral("horizontalAccuracy"), FactMetaData::valueTypeDouble)
    , _verticalAccuracyFact(0, QStringLiteral("verticalAccuracy"), FactMetaData::valueTypeDouble)
    , _courseOverGroundFact(0, QStringLiteral("courseOverGround"), FactMetaData::valueTypeDouble)
    , _yawFact(0, QStringLiteral("yaw"), FactMetaData::valueTypeDouble)
    , _countFact(0, QStringLiteral("count"), FactMetaData::valueTypeUint32)
    , _lockFact(0, QStringLiteral("lock"), FactMetaData::valueTypeUint32)
    , _systemErrorsFact(0, QStringLiteral("systemErrors"), FactMetaData::valueTypeUint32)
    , _spoofingStateFact(0, QStringLiteral("spoofingState"), FactMetaData::valueTypeUint8)
    , _jammingStateFact(0, QStringLiteral("jammingState"), FactMetaData::valueTypeUint8)
    , _authenticationStateFact(0, QStringLiteral("authenticationState"), FactMetaData::valueTypeUint8)
    , _correctionsQualityFact(0, QStringLiteral("correctionsQuality"), FactMetaData::valueTypeUint8)
    , _systemQualityFact(0, QStringLiteral("systemQuality"), FactMetaData::valueTypeUint8)
    , _gnssSignalQualityFact(0, QStringLiteral("gnssSignalQuality"), FactMetaData::valueTypeUint8)
    , _postProcessingQualityFact(0, QStringLiteral("postProcessingQuality"), FactMetaData::valueTypeUint8)
    , _rtkBaselineFact(0, QStringLiteral("rtkBaseline"), FactMetaData::valueTypeDouble)
    , _rtkRateFact(0, QStringLiteral("rtkRate"), FactMetaData::valueTypeDouble)
    , _rtkSatellitesFact(0, QStringLiteral("rtkSatellites"), FactMetaData::valueTypeInt32)
{
    _addFact(&_latFact, QStringLiteral("lat"));
    _addFact(&_lonFact, QStringLiteral("lon"));
    _addFact(&_mgrsFact, QStringLiteral("mgrs"));
    _addFact(&_hdopFact, QStringLiteral("hdop"));
    _addFact(&_vdopFact, QStringLiteral("vdop"));
    _addFact(&_horizontalAccuracyFact, QStringLiteral("horizontalAccuracy"));
    _addFact(&_verticalAccuracyFact, QStringLiteral("verticalAccuracy"));
    _addFact(&_courseOverGroundFact, QStringLiteral("courseOverGround"));
    _addFact(&_yawFact, QStringLiteral("yaw"));
    _addFact(&_lockFact, QStringLiteral("lock"));
    _addFact(&_countFact, QStringLiteral("count"));
    _addFact(&_systemErrorsFact, QStringLiteral("systemErrors"));
    _addFact(&_spoofingStateFact, QStringLiteral("spoofingState"));
    _addFact(&_jammingStateFact, QStringLiteral("jammingState"));
    _addFact(&_authenticationStateFact, QStringLiteral("authenticationState"));
    _addFact(&_correctionsQualityFact, QStringLiteral("correctionsQuality"));
    _addFact(&_systemQualityFact, QStringLiteral("systemQuality"));
    _addFact(&_gnssSignalQualityFact, QStringLiteral("gnssSignalQuality"));
    _addFact(&_postProcessingQualityFact, QStringLiteral("postProcessingQuality"));
    _addFact(&_rtkBaselineFact, QStringLiteral("rtkBaseline"));
    _addFact(&_rtkRateFact, QStringLiteral("rtkRate"));
    _addFact(&_rtkSatellitesFact, QStringLiteral("rtkSatellites"));
    // Not-a-number marks a value as unknown, since a latitude and longitude of 0 would be a real
    // place. A float NaN remains NaN when widened to the double these facts hold. The count and
    // lock facts get no starting value here.
    _latFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _lonFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _mgrsFact.setRawValue(QString());
    _hdopFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _vdopFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _courseOverGroundFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _horizontalAccuracyFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _verticalAccuracyFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _yawFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    // These are the same resets the timeouts use. They run before the connections below are made,
    // so the starting values do not emit this class's change signals.
    _resetIntegrity();
    _resetRtk();
    
    (void) connect(&_systemErrorsFact, &Fact::rawValueChanged, this, &VehicleGPSFactGroup::systemErrorTextChanged);
    (void) connect(&_spoofingStateFact, &Fact::rawValueChanged, this, &VehicleGPSFactGroup::resilienceChanged);
    (void) connect(&_jammingStateFact, &Fact::rawValueChanged, this, &VehicleGPSFactGroup::resilienceChanged);
    (void) connect(&_authenticationStateFact, &Fact::rawValueChanged, this, &VehicleGPSFactGroup::resilienceChanged);
}

// Withdraws a grid conversion still waiting for a display frame.
VehicleGPSFactGroup::~VehicleGPSFactGroup()
{
    // The waiting callback holds a bare pointer to this object and would otherwise run on a
    // destroyed group. The flag is true only while such a callback is outstanding, and the result
    // of existing() is tested because there may be no DisplayUpdates any more.
    if (_mgrsForFrame) {
        if (DisplayUpdates *const updates = DisplayUpdates::existing()) {
            updates->forget(this);
        }
    }
}

namespace GPSFactGroupDetail {

// Five seconds in microseconds, shared by the RTK and the integrity timeouts.
constexpr std::chrono::microseconds resetTimeout{5000000};
/// The grid reference is made at most this often (a display frame).
constexpr qint64 mgrsIntervalMs = DisplayUpdates::frameIntervalMs;
// A position this long after the last conversion is converted at once (a slow receiver's). A
// busy link is read in batches a few frames apart: within one, each batch's first position
// would be converted at once and then the batch's last one for the frame.
constexpr qint64 mgrsQuietMs = 4 * DisplayUpdates::frameIntervalMs;
// Lies just outside the range accepted by stateReported(), so a reset state counts as not
// reported.
constexpr uint8_t integrityUnknown = 255;

// Both ends of the byte mean that nothing is known: 0 and 255 give false, 1 and 254 give true.
bool stateReported(uint8_t state)
{
    return (state >= 1) && (state <= 254);
}

} // namespace GPSFactGroupDetail

using namespace GPSFactGroupDetail;

// The answer does not depend on the instance: the second receiver also says yes to GPS_RAW_INT and
// then ignores it in handleMessage(). Keep this list in step with the switch there.
bool VehicleGPSFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_GPS_RAW_INT:
    case MAVLINK_MSG_ID_GPS2_RAW:
    case MAVLINK_MSG_ID_GPS_RTK:
    case MAVLINK_MSG_ID_GPS2_RTK:
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
    case MAVLINK_MSG_ID_GNSS_INTEGRITY:
        return true;
    default:
        return false;
    }
}

// Sends each message to its handler. The instance is tested before decoding, so a message for the
// other receiver costs next to nothing. An instance other than 0 or 1 would get nothing but
// GNSS_INTEGRITY.
void VehicleGPSFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_GPS_RAW_INT:
        if (_instance == 0) {
            mavlink_gps_raw_int_t raw;
            mavlink_msg_gps_raw_int_decode(&message, &raw);
            _handleRawSolution(raw);
        }
        break;
    case MAVLINK_MSG_ID_GPS2_RAW:
        if (_instance == 1) {
            mavlink_gps2_raw_t raw;
            mavlink_msg_gps2_raw_decode(&message, &raw);
            _handleRawSolution(raw);
        }
        break;
    case MAVLINK_MSG_ID_GPS_RTK:
        if (_instance == 0) {
            mavlink_gps_rtk_t rtk;
            mavlink_msg_gps_rtk_decode(&message, &rtk);
            // The values are passed one by one because GPS_RTK and GPS2_RTK decode into different
            // structs, and this lets one handler serve both.
            _handleRtk(rtk.baseline_a_mm, rtk.baseline_b_mm, rtk.baseline_c_mm, rtk.rtk_rate, rtk.nsats);
        }
        break;
    case MAVLINK_MSG_ID_GPS2_RTK:
        if (_instance == 1) {
            mavlink_gps2_rtk_t rtk;
            mavlink_msg_gps2_rtk_decode(&message, &rtk);
            _handleRtk(rtk.baseline_a_mm, rtk.baseline_b_mm, rtk.baseline_c_mm, rtk.rtk_rate, rtk.nsats);
        }
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
        if (_instance == 0) {
            _handleHighLatency(message);
        }
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        if (_instance == 0) {
            _handleHighLatency2(message);
        }
        break;
    case MAVLINK_MSG_ID_GNSS_INTEGRITY:
        // No instance test here: the receiver's id is inside the payload, so it can be compared
        // only after decoding.
        _handleGnssIntegrity(message);
        break;
    default:
        break;
    }
}

// A template because the two raw messages are unrelated structs that share the field names used
// here. Integers are scaled to degrees and metres: a lat of 473977420 becomes 47.397742 and an alt
// of 488000 becomes 488.0.
template<typename RawGps>
void VehicleGPSFactGroup::_handleRawSolution(const RawGps &raw)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ReportedPosition position;
    position.coordinate = QGeoCoordinate(raw.lat * 1e-7, raw.lon * 1e-7, raw.alt / 1000.0);
    // An accuracy of 0 means it was not sent, not that the position is perfect, so it becomes NaN.
    // Otherwise millimetres become metres: 1500 gives 1.5.
    position.horizontalAccuracy = (raw.h_acc != 0) ? (raw.h_acc / 1000.0) : nan;
    position.verticalAccuracy = (raw.v_acc != 0) ? (raw.v_acc / 1000.0) : nan;
    // Hundredths of a degree: 35999 gives 359.99, while 36000 and above, including the 65535 sent
    // for unknown, give NaN.
    position.direction = (raw.cog < 36000) ? (raw.cog / 100.0) : nan;
    position.fixType = raw.fix_type;

    Solution solution;
    solution.fixType = raw.fix_type;
    solution.satellites = raw.satellites_visible;
    // The largest 16-bit value stands for unknown; otherwise the field is the dilution times 100,
    // so 121 gives 1.21.
    solution.hdop = (raw.eph == UINT16_MAX) ? nan : (raw.eph / 100.0);
    solution.vdop = (raw.epv == UINT16_MAX) ? nan : (raw.epv / 100.0);
    solution.courseOverGround = position.direction;
    // Yaw uses 0 for not available, so north is sent as 36000. The remainder brings that back to
    // 0.0, 9000 gives 90.0, and both 0 and 65535 give NaN.
    solution.yaw = ((raw.yaw >= 1) && (raw.yaw <= 36000)) ? ((raw.yaw % 36000) / 100.0) : nan;
    // Goes before the position step, which emits the signals, so that a listener already finds the
    // fix type, satellite count and dilutions of the same message.
    _setSolutionFacts(solution);
    _positionStep(position);
}

// Shared by the raw and the HIGH_LATENCY paths. It writes every field of the Solution, so a caller
// has to put NaN in those its message lacks.
void VehicleGPSFactGroup::_setSolutionFacts(const Solution &solution)
{
    constexpr uint8_t satellitesUnknown = 255;
    // An unknown count is shown as 0, so this fact alone does not tell it from a receiver that
    // sees no satellites.
    _countFact.setRawValue(solution.satellites == satellitesUnknown ? 0 : solution.satellites);
    _setReading(_hdopFact, solution.hdop);
    _setReading(_vdopFact, solution.vdop);
    _setReading(_courseOverGroundFact, solution.courseOverGround);
    _setReading(_yawFact, solution.yaw);
    _lockFact.setRawValue(solution.fixType);
}

// The common end of every position path. Nothing is filtered by fix type or validity here; the fix
// type is kept with the position for followers to judge.
void VehicleGPSFactGroup::_positionStep(const ReportedPosition &position)
{
    // Stored before any fact or signal changes, so that a slot calling lastPosition() or
    // lastFixType() gets this position and not the one before.
    _reported = position;
    // The arrival time of the station's clock, not the receiver's time. Being nonzero, it also
    // tells lastPosition() that a position exists.
    _reported.receivedMs = QDateTime::currentMSecsSinceEpoch();
    _setReading(_latFact, position.coordinate.latitude());
    _setReading(_lonFact, position.coordinate.longitude());
    _notePositionForMgrs(position.coordinate);
    _setReading(_horizontalAccuracyFact, position.horizontalAccuracy);
    _setReading(_verticalAccuracyFact, position.verticalAccuracy);
    _setTelemetryAvailable(true);
    // Emitted after the facts are written, so its listeners can read them directly. The grid
    // reference may still be that of an earlier position.
    emit positionUpdated();
    // Its followers in the station read the latest position when they need it; a position made
    // for each message (its attributes kept in a map, a date and time) is made only for whoever
    // asked for every one.
    static const QMetaMethod reported = QMetaMethod::fromSignal(&VehicleGPSFactGroup::positionReported);
    // The signal is looked up once for all instances, but the connection is tested for each
    // position, so a follower that connects later is served from the next one on.
    if (isSignalConnected(reported)) {
        emit positionReported(lastPosition(), position.fixType);
    }
}

// Builds the Qt position afresh from the stored numbers on every call, so callers that need it
// repeatedly should keep the result.
QGeoPositionInfo VehicleGPSFactGroup::lastPosition() const
{
    // Zero is the starting value of the stamp and means no position has been accepted yet.
    if (_reported.receivedMs == 0) {
        return QGeoPositionInfo();
    }
    QGeoPositionInfo position(_reported.coordinate, QDateTime::fromMSecsSinceEpoch(_reported.receivedMs, Qt::UTC));
    // Unknown values are left out instead of being set to NaN, so hasAttribute() tells a reader
    // whether they were sent. A position from HIGH_LATENCY has none of the three.
    if (!std::isnan(_reported.horizontalAccuracy)) {
        position.setAttribute(QGeoPositionInfo::HorizontalAccuracy, _reported.horizontalAccuracy);
    }
    if (!std::isnan(_reported.verticalAccuracy)) {
        position.setAttribute(QGeoPositionInfo::VerticalAccuracy, _reported.verticalAccuracy);
    }
    if (!std::isnan(_reported.direction)) {
        position.setAttribute(QGeoPositionInfo::Direction, _reported.direction);
    }
    return position;
}

// Chooses between converting now, with the next display frame, or after a short delay.
void VehicleGPSFactGroup::_notePositionForMgrs(const QGeoCoordinate &coordinate)
{
    // The grid reference is a text for the eye, and its conversion costs more than the rest of
    // a position message: a fast receiver's positions are converted once a display frame, the
    // latest one just before the frame announces its changes (no timer of its own, no wake-up of
    // the thread for it); a slow one's at once.
    _mgrsWaiting = coordinate;
    // A conversion is already pending and will read _mgrsWaiting when it runs, so replacing the
    // coordinate is enough. If three positions arrive before the frame, only the third is
    // converted.
    if (_mgrsForFrame || _mgrsUpdate.isValid()) {
        return;
    }
    // Before the first conversion the clock is not running; taking that as a full quiet period
    // makes the first position convert at once.
    const qint64 sinceLast = _mgrsMade.isValid() ? _mgrsMade.elapsed() : mgrsQuietMs;
    DisplayUpdates *const updates = (sinceLast < mgrsQuietMs) ? DisplayUpdates::forObject(this) : nullptr;
    // Converts at once after a quiet period of four frame intervals, or after a single one if
    // there is no DisplayUpdates to wait for. What remains without DisplayUpdates is less than one
    // interval old, so the delay computed at the end is always positive.
    if ((sinceLast >= mgrsQuietMs) || (!updates && (sinceLast >= mgrsIntervalMs))) {
        _updateMgrs();
        return;
    }
    if (updates) {
        // Set before the request is made and cleared by the callback before it converts, so that
        // the next position can ask for a frame again. The callback captures nothing and gets the
        // group back from the object pointer, which is the one passed as this.
        _mgrsForFrame = true;
        updates->prepareForFrame(this, [](QObject *object) {
            auto *const group = static_cast<VehicleGPSFactGroup *>(object);
            group->_mgrsForFrame = false;
            group->_updateMgrs();
        });
        return;
    }
    (void) _mgrsUpdate.schedule(std::chrono::milliseconds(mgrsIntervalMs - sinceLast), [this]() { _updateMgrs(); });
}

// Makes the grid text from the latest waiting position, or leaves it alone where it cannot have
// changed.
void VehicleGPSFactGroup::_updateMgrs()
{
    const QGeoCoordinate coordinate = _mgrsWaiting;
    // The distance is an upper bound, so if even that is within the unchanged radius, the true
    // distance is too. Returning here does not restart _mgrsMade, which therefore counts from the
    // last real update: a vehicle that stays put soon passes the quiet period, and its positions
    // then get this cheap test directly.
    if (coordinate.isValid() && _mgrsMadeOf.isValid()
        && (MOXGeo::groundDistanceUpperBound(_mgrsMadeOf, coordinate) <= _mgrsUnchangedWithin)) {
        // Still in the metre square (and band and zone) of the text shown: the same text. A
        // vehicle holding still or creeping costs no conversion.
        return;
    }
    if (coordinate.isValid()) {
        // The conversion also fills in _mgrsUnchangedWithin, the radius around this coordinate
        // used by the test above, so the coordinate must be remembered together with it.
        _mgrsFact.setRawValue(MOXGeo::convertGeoToMGRS(coordinate, _mgrsUnchangedWithin));
        _mgrsMadeOf = coordinate;
    } else {
        // An invalid position clears the text as well as the remembered coordinate, so the next
        // valid one is converted even if it is at the old place.
        _mgrsFact.setRawValue(QString());
        _mgrsMadeOf = QGeoCoordinate();
        _mgrsUnchangedWithin = 0.0;
    }
    _mgrsMade.start();
}

// This message has its altitude in whole metres, so only latitude and longitude are scaled.
void VehicleGPSFactGroup::_handleHighLatency(const mavlink_message_t &message)
{
    mavlink_high_latency_t highLatency;
    mavlink_msg_high_latency_decode(&message, &highLatency);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ReportedPosition position;
    position.coordinate = QGeoCoordinate(highLatency.latitude * 1e-7, highLatency.longitude * 1e-7, highLatency.altitude_amsl);
    position.fixType = highLatency.gps_fix_type;
    Solution solution;
    solution.fixType = highLatency.gps_fix_type;
    solution.satellites = highLatency.gps_nsat;
    // Has to be set explicitly because the fields of Solution start at 0.0, which would pass for a
    // real reading. The accuracies and direction of ReportedPosition already start as NaN.
    solution.hdop = nan;
    solution.vdop = nan;
    solution.courseOverGround = nan;
    solution.yaw = nan;
    _setSolutionFacts(solution);
    _positionStep(position);
}

// This message has no fix type or satellite count, so _setSolutionFacts() is not called and those
// facts keep their earlier values. The stored fix type is the default 0.
void VehicleGPSFactGroup::_handleHighLatency2(const mavlink_message_t &message)
{
    mavlink_high_latency2_t highLatency2;
    mavlink_msg_high_latency2_decode(&message, &highLatency2);
    ReportedPosition position;
    position.coordinate = QGeoCoordinate(highLatency2.latitude * 1e-7, highLatency2.longitude * 1e-7, highLatency2.altitude);
    constexpr uint8_t accuracyUnknown = 255;
    // Here the accuracies are bytes in tenths of a metre: 12 gives 1.2 m, and 254, the largest
    // known value, gives 25.4 m. For 255 the default NaN stays.
    if (highLatency2.eph != accuracyUnknown) {
        position.horizontalAccuracy = highLatency2.eph / 10.0;
    }
    if (highLatency2.epv != accuracyUnknown) {
        position.verticalAccuracy = highLatency2.epv / 10.0;
    }
    _positionStep(position);
}

// Every message schedules the reset anew, so the values last as long as messages keep coming
// within the timeout.
void VehicleGPSFactGroup::_handleRtk(int32_t baselineA, int32_t baselineB, int32_t baselineC, uint8_t rate, uint8_t satellites)
{
    // Widened before squaring: as 32-bit integers the squares would overflow beyond 46340 mm, a
    // baseline of only some 46 m.
    const double a = baselineA;
    const double b = baselineB;
    const double c = baselineC;
    // The length of the baseline vector in metres; components of 3000, 4000 and 0 mm give 5.0. The
    // sign and direction of the components are lost.
    _rtkBaselineFact.setRawValue(std::sqrt((a * a) + (b * b) + (c * c)) / 1000.0);
    _rtkRateFact.setRawValue(rate);
    _rtkSatellitesFact.setRawValue(satellites);
    (void) _rtkTimeout.schedule(resetTimeout, [this]() { _resetRtk(); });
}

void VehicleGPSFactGroup::_handleGnssIntegrity(const mavlink_message_t &message)
{
    mavlink_gnss_integrity_t integrity;
    mavlink_msg_gnss_integrity_decode(&message, &integrity);
    // Leaves before touching a fact or the timeout, so messages about the other receiver cannot
    // keep this one's old values alive.
    if (integrity.id != _instance) {
        return;
    }
    _systemErrorsFact.setRawValue(integrity.system_errors);
    // The three states are written one after another and each is connected to resilienceChanged,
    // so a listener can be called while the later ones still hold their previous values.
    _spoofingStateFact.setRawValue(integrity.spoofing_state);
    _jammingStateFact.setRawValue(integrity.jamming_state);
    _authenticationStateFact.setRawValue(integrity.authentication_state);
    _correctionsQualityFact.setRawValue(integrity.corrections_quality);
    _systemQualityFact.setRawValue(integrity.system_status_summary);
    _gnssSignalQualityFact.setRawValue(integrity.gnss_signal_quality);
    _postProcessingQualityFact.setRawValue(integrity.post_processing_quality);
    (void) _integrityTimeout.schedule(resetTimeout, [this]() { _resetIntegrity(); });
}

// Runs in the constructor and when the RTK timeout expires.
void VehicleGPSFactGroup::_resetRtk()
{
    _rtkBaselineFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rtkRateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    // The fact is signed so that -1 can mean unknown, leaving 0 for a receiver that really uses no
    // satellites.
    _rtkSatellitesFact.setRawValue(-1);
}

void VehicleGPSFactGroup::_resetIntegrity()
{
    // Zero has no error bits set, so systemErrorText() becomes empty; the state and quality facts
    // get the separate unknown value instead.
    _systemErrorsFact.setRawValue(0);
    _spoofingStateFact.setRawValue(integrityUnknown);
    _jammingStateFact.setRawValue(integrityUnknown);
    _authenticationStateFact.setRawValue(integrityUnknown);
    _correctionsQualityFact.setRawValue(integrityUnknown);
    _systemQualityFact.setRawValue(integrityUnknown);
    _gnssSignalQualityFact.setRawValue(integrityUnknown);
    _postProcessingQualityFact.setRawValue(integrityUnknown);
}

// Lists the set error bits as translated text, separated by commas, from the lowest bit up; with
// no bit set the result is empty.
QString VehicleGPSFactGroup::systemErrorText() const
{
    // The position in the table is the bit number, so the order must not change. The macro only
    // marks the texts for translation; they are translated on each call, in the language then in
    // use.
    static const char *const bitTexts[] = {
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Incoming correction"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Configuration"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Software"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Antenna"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Event congestion"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "CPU overload"),
        QT_TRANSLATE_NOOP("VehicleGPSFactGroup", "Output congestion"),
    };
    // Must equal the number of texts above, as it bounds the index into the table and also forms
    // the mask for the remaining bits.
    constexpr int knownBits = 7;
    const uint32_t errors = _systemErrorsFact.rawValue().toUInt();
    QStringList texts;
    for (int bit = 0; bit < knownBits; ++bit) {
        if (errors & (1u << bit)) {
            texts.append(QCoreApplication::translate("VehicleGPSFactGroup", bitTexts[bit]));
        }
    }
    // Bits without a text are gathered into one hexadecimal number instead of being lost. The mask
    // of known bits is 0x7F, so errors of 0x89 give "Incoming correction, Antenna, Other (0x80)".
    const uint32_t otherBits = errors & ~((1u << knownBits) - 1u);
    if (otherBits != 0) {
        texts.append(QCoreApplication::translate("VehicleGPSFactGroup", "Other (0x%1)").arg(otherBits, 0, 16));
    }
    return texts.join(QStringLiteral(", "));
}

// Like its two siblings below, tells whether the receiver sent a usable state at all, not whether
// that state is good or bad.
bool VehicleGPSFactGroup::jammingReported() const
{
    return stateReported(static_cast<uint8_t>(_jammingStateFact.rawValue().toUInt()));
}

bool VehicleGPSFactGroup::spoofingReported() const
{
    return stateReported(static_cast<uint8_t>(_spoofingStateFact.rawValue().toUInt()));
}

bool VehicleGPSFactGroup::authenticationReported() const
{
    return stateReported(static_cast<uint8_t>(_authenticationStateFact.rawValue().toUInt()));
}

// Combines spoofing and jamming into the worse of the two, relying on higher state numbers being
// worse.
int VehicleGPSFactGroup::interferenceState() const
{
    const auto reportedOrUnknown = [](const Fact &fact) {
        const uint8_t state = static_cast<uint8_t>(fact.rawValue().toUInt());
        // Unknown states become 0 first; otherwise 255 would win the comparison. Spoofing 255 with
        // jamming 2 gives 2, and spoofing 1 with jamming 3 gives 3.
        return stateReported(state) ? int(state) : 0;
    };
    return std::max(reportedOrUnknown(_spoofingStateFact), reportedOrUnknown(_jammingStateFact));
}

// Ranks the authentication state so that a higher number needs more attention. The raw codes
// cannot be compared directly, as error is 2 and ok is 3; here they become 4 and 3. Unknown
// states, 0 and 255 among them, rank lowest with 0.
int VehicleGPSFactGroup::authenticationSeverity() const
{
    switch (_authenticationStateFact.rawValue().toUInt()) {
    case 4: return 1; // disabled
    case 1: return 2; // initializing
    case 3: return 3; // ok
    case 2: return 4; // error
    default: return 0;
    }
}
