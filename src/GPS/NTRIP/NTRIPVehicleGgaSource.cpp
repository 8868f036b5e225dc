/*
 * Keeps the latest GNSS and fused positions of the active vehicle and hands them out as
 * observations on request. attach() registers two guarded providers and follows vehicle changes
 * through setVehicle(), which moves the signal connection and the message watch to the new
 * vehicle. Reports are stamped with the scheduler's time on arrival, and gpsObservation() and
 * ekfObservation() check that stamp when asked. The GNSS position itself is read from the receiver
 * only at that point.
 */
#include "NTRIPVehicleGgaSource.h"

#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "RuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDateTime>

#include <cmath>
#include <cstring>

// The scheduler is not owned. With a null one nothing is recorded and no position counts as fresh,
// so both observations stay empty.
NTRIPVehicleGgaSource::NTRIPVehicleGgaSource(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent), _scheduler(scheduler)
{
}

// The watch callback captures this object, so it is withdrawn from the vehicle before the object
// goes.
NTRIPVehicleGgaSource::~NTRIPVehicleGgaSource()
{
    disconnect(_gnssConnection);
    if (_watchedVehicle) {
        _watchedVehicle->unwatchMessages(_messageWatch);
    }
}

NTRIPGgaReporter::PositionProvider NTRIPVehicleGgaSource::_guarded(std::optional<GPSObservation> (NTRIPVehicleGgaSource::*observation)() const)
{
    // The returned function may outlive this object, hence the QPointer. The active vehicle is
    // looked up on every call, so the answer follows the state at the time of asking.
    return [self = QPointer<NTRIPVehicleGgaSource>(this), observation]() -> std::optional<GPSObservation> {
        if (!self) {
            return std::nullopt;
        }
        MultiVehicleManager *vehicles = MultiVehicleManager::instance();
        Vehicle *vehicle = vehicles ? vehicles->activeVehicle() : nullptr;
        if (!vehicle || vehicle->isOfflineEditingVehicle()) {
            return std::nullopt;
        }
        // A lost link silences the provider at once, without waiting for the last position to age
        // out.
        if (vehicle->vehicleLinkManager() && vehicle->vehicleLinkManager()->communicationLost()) {
            return std::nullopt;
        }
        return ((*self).*observation)();
    };
}

// An empty registrar is accepted: no provider is registered, but the vehicle is still followed.
void NTRIPVehicleGgaSource::attach(const ProviderRegistrar &registrar)
{
    if (registrar) {
        registrar(NTRIPGgaReporter::PositionSource::VehicleGPS, _guarded(&NTRIPVehicleGgaSource::gpsObservation));
        registrar(NTRIPGgaReporter::PositionSource::VehicleEKF, _guarded(&NTRIPVehicleGgaSource::ekfObservation));
    }
    if (MultiVehicleManager *vehicles = MultiVehicleManager::instance()) {
        // The unique connection lets attach() be called again without doubling the slot. The
        // signal reports only changes, so the vehicle already active is taken over by hand below.
        connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this, &NTRIPVehicleGgaSource::setVehicle, Qt::UniqueConnection);
        setVehicle(vehicles->activeVehicle());
    }
}

// Unlike an empty registrar, a null reporter leaves the vehicle unfollowed too.
void NTRIPVehicleGgaSource::attach(NTRIPGgaReporter *reporter)
{
    if (!reporter) {
        return;
    }
    attach([reporter = QPointer<NTRIPGgaReporter>(reporter)](NTRIPGgaReporter::PositionSource source, NTRIPGgaReporter::PositionProvider provider) {
        if (reporter) {
            reporter->setPositionProvider(source, std::move(provider));
        }
    });
}

void NTRIPVehicleGgaSource::setVehicle(Vehicle *vehicle)
{
    // Everything tied to the previous vehicle goes before the null check, so passing null is the
    // way to follow none. It also keeps an old position from being handed out under the new
    // vehicle.
    disconnect(_gnssConnection);
    if (_watchedVehicle) {
        _watchedVehicle->unwatchMessages(_messageWatch);
    }
    _watchedVehicle.clear();
    _gnss.reset();
    _ekf.reset();
    _gnssReceiver.clear();
    _gnssReportedAtUs = 0;
    if (!vehicle) {
        return;
    }
    if (VehicleGPSFactGroup *gps = vehicle->gpsFactGroup()) {
        _gnssReceiver = gps;
        _gnssConnection = connect(gps, &VehicleGPSFactGroup::positionUpdated, this, [this]() {
            if (_scheduler) {
                // Dropping the record makes the next gpsObservation() read the receiver again;
                // until then a report costs no more than a timestamp.
                _gnss.reset();
                _gnssReportedAtUs = _scheduler->nowUs();
            }
        });
    }
    _watchedVehicle = vehicle;
    _messageWatch = vehicle->watchMessages(this, {MAVLINK_MSG_ID_GLOBAL_POSITION_INT},
                                           [this](const mavlink_message_t &message) { recordMavlinkMessage(message); });
}

GPSFixQuality NTRIPVehicleGgaSource::fixQualityFromMavlink(int fixType)
{
    switch (fixType) {
    case 2:
        return GPSFixQuality::Fix2D;
    case 3:
        return GPSFixQuality::Fix3D;
    case 4:
        return GPSFixQuality::Differential;
    case 5:
        return GPSFixQuality::RTKFloat;
    case 6:
        return GPSFixQuality::RTKFixed;
    case 7: // static
        return GPSFixQuality::Fix3D;
    case 8: // PPP
        return GPSFixQuality::Differential;
    // Covers 0 and 1, which stand for no GPS and no fix, as well as unknown values.
    // gpsObservation() returns nothing for them.
    default:
        return GPSFixQuality::NoFix;
    }
}

// Zero means no report, and a stamp ahead of the clock is refused. The limit is exclusive: at
// 12,000,000 us a stamp of 7,000,001 is fresh and one of 7,000,000 is not.
bool NTRIPVehicleGgaSource::_isFresh(qint64 receivedAtUs) const
{
    if (!_scheduler) {
        return false;
    }
    const qint64 now = _scheduler->nowUs();
    return (receivedAtUs > 0) && (receivedAtUs <= now) && ((now - receivedAtUs) < kMaxAgeUs);
}

std::optional<GPSObservation> NTRIPVehicleGgaSource::gpsObservation() const
{
    // Fills the mutable cache from a const method. The record carries the arrival time of the
    // report, not the time of asking, so a late read does not make an old position look new.
    if (!_gnss && _gnssReceiver && (_gnssReportedAtUs > 0)) {
        _gnss = GnssRecord{_gnssReceiver->lastPosition(), _gnssReceiver->lastFixType(), _gnssReceiver->hdop()->rawValue().toDouble(), _gnssReportedAtUs};
    }
    if (!_gnss || !_isFresh(_gnss->receivedAtUs)) {
        return std::nullopt;
    }
    const GPSFixQuality quality = fixQualityFromMavlink(_gnss->fixType);
    GPSObservation observation = GPSObservation::fromPositionInfo(_gnss->position, quality, _gnss->receivedAtUs);
    observation.hasFix = (quality != GPSFixQuality::NoFix);
    // An unknown HDOP is NaN; the observation then keeps its own default.
    if (std::isfinite(_gnss->hdop)) {
        observation.hdop = _gnss->hdop;
    }
    if (!observation.position.isValid() || (quality == GPSFixQuality::NoFix)) {
        return std::nullopt;
    }
    return observation;
}

std::optional<GPSObservation> NTRIPVehicleGgaSource::ekfObservation() const
{
    if (!_ekf || !_isFresh(_ekf->receivedAtUs)) {
        return std::nullopt;
    }
    // QGeoPositionInfo is valid only with a timestamp, so the current time is filled in. Freshness
    // has already been judged by receivedAtUs.
    const QGeoPositionInfo info(_ekf->coordinate, QDateTime::currentDateTimeUtc());
    if (!info.isValid()) {
        return std::nullopt;
    }
    return GPSObservation::fromPositionInfo(info, GPSFixQuality::Extrapolated, _ekf->receivedAtUs);
}

// A position handed in directly takes the place of a pending receiver report, until the next
// positionUpdated drops it.
void NTRIPVehicleGgaSource::recordGnssPosition(const QGeoPositionInfo &position, int fixType, double hdop)
{
    if (!_scheduler) {
        return;
    }
    _gnss = GnssRecord{position, fixType, hdop, _scheduler->nowUs()};
    _gnssReportedAtUs = 0;
}

void NTRIPVehicleGgaSource::recordMavlinkMessage(const mavlink_message_t &message)
{
    // Only the latest position is kept: one a later position of the same received block
    // replaces is left to that one.
    if ((message.msgid != MAVLINK_MSG_ID_GLOBAL_POSITION_INT) || !_scheduler || MAVLinkProtocol::deliveringSupersededState()) {
        return;
    }
    // MAVLink 2 trims trailing zero bytes: a short payload reads as zeros.
    char payload[28] = {};
    std::memcpy(payload, _MAV_PAYLOAD(&message), std::min<size_t>(sizeof(payload), message.len));
    qint32 lat = 0;
    qint32 lon = 0;
    qint32 alt = 0;
    // GLOBAL_POSITION_INT carries boot time at offset 0, then latitude and longitude in 1e-7
    // degrees and altitude in millimetres. So 473977420 becomes 47.397742 degrees and 488000
    // becomes 488 m. Copying avoids unaligned reads.
    std::memcpy(&lat, payload + 4, sizeof(lat));
    std::memcpy(&lon, payload + 8, sizeof(lon));
    std::memcpy(&alt, payload + 12, sizeof(alt));
    // Both zero is taken as no position. The earlier record is dropped too, so the provider goes
    // silent at once.
    if ((lat == 0) && (lon == 0)) {
        _ekf.reset();
        return;
    }
    _ekf = EkfRecord{QGeoCoordinate(lat * 1e-7, lon * 1e-7, alt / 1000.0), _scheduler->nowUs()};
}
