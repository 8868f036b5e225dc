/*
 * Supplies a vehicle's Open Drone ID device with operator and identity data for as long as the
 * device reports its arm status. An arm status starts the send timer if it is not running and
 * restarts a timeout; when that expires, sending stops until the next status. Each tick picks the
 * messages from the settings and the emergency state, and _send packs them for the vehicle's
 * primary link. The operator position comes from fixed settings, the live provider or the take-off
 * location, and _gcsPositionUsable, refreshed just before packing, decides whether it is sent or
 * replaced by values for unknown.
 */
#include "RemoteIDManager.h"

#include "MAVLinkProtocol.h"
#include "RemoteIDSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDateTime>
#include <QtPositioning/QGeoPositionInfoSource>

#include <cmath>
#include <cstring>

MOX_LOGGING_CATEGORY(RemoteIDManagerLog, "Vehicle.RemoteIDManager")

namespace RemoteIDManagerDetail {

constexpr uint8_t autopilotComponent = 1;
// Both ends are included: components 236, 237 and 238 are accepted besides the autopilot.
constexpr uint8_t firstOdidComponent = 236;
constexpr uint8_t lastOdidComponent = 238;
constexpr int positionConsumer = 2;
constexpr int positionMaxAgeMs = 5000;
// Sent for the operator altitude when none is known, and for the area's ceiling and floor in every
// System message.
constexpr float unknownAltitude = -1000.0f;
constexpr qint64 odidEpochSeconds = 1546300800; // 2019-01-01 00:00:00 UTC
constexpr int altitudeReferenceEllipsoid = 2;
constexpr int regionFAA = 0;
constexpr int regionEU = 1;
// These are also values on the wire: _sendSystem casts the setting straight into the message, so
// they cannot be renumbered. A setting that is neither of the two uses the live position.
constexpr int locationTypeTakeoff = 0;
constexpr int locationTypeFixed = 2;

const uint8_t zeroIdOrMac[20] = {};

/// The setting's text in the local 8-bit encoding, cut or zero-padded to the field length.
QByteArray fixedLengthText(const QString &text, int length)
{
    // "ABC" with length 5 becomes the three letters and two zero bytes. The cut counts bytes, and
    // text that fills the field has no terminating zero.
    QByteArray bytes = text.toLocal8Bit().left(length);
    bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

} // namespace RemoteIDManagerDetail

using namespace RemoteIDManagerDetail;

RemoteIDManager::RemoteIDManager(Vehicle *vehicle, RemoteIDSettings *settings)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _settings(settings)
    , _targetSystem(vehicle ? vehicle->id() : 0)
{
    // Settings passed in take precedence. If there are none and the settings manager is not
    // initialized yet, _settings stays null and _sendMessages sends nothing.
    if (!_settings) {
        SettingsManager *manager = SettingsManager::instance();
        if (manager && manager->initialized()) {
            _settings = manager->remoteIDSettings();
        }
    }

    // Single shot, because each accepted arm status starts it afresh; it fires once the device has
    // been silent for the whole interval.
    _odidTimeoutTimer.setSingleShot(true);
    _odidTimeoutTimer.setInterval(armStatusTimeoutMs);
    (void) connect(&_odidTimeoutTimer, &QTimer::timeout, this, &RemoteIDManager::_odidTimeout);

    // Set up but not started here: sending waits for the first arm status in _handleArmStatus.
    _sendMessagesTimer.setSingleShot(false);
    _sendMessagesTimer.setInterval(sendIntervalMs);
    (void) connect(&_sendMessagesTimer, &QTimer::timeout, this, &RemoteIDManager::_sendMessages);

    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::armedChanged, this, &RemoteIDManager::_armedChanged);
    }
}

void RemoteIDManager::setEmergency(bool declare)
{
    _emergencyDeclared = declare;
    emit emergencyDeclaredChanged();
    // Set when clearing too, so that the Self ID keeps going out with the normal description and
    // receivers see the emergency text replaced, even if the setting for sending it is off.
    _selfIDForced = true;
    qCDebug(RemoteIDManagerLog) << (declare ? "Emergency declared." : "Emergency cleared.");
}

void RemoteIDManager::_handleArmStatus(const mavlink_message_t &message)
{
    // Several vehicles may share a link, so a status from another system must not start or prolong
    // sending for this one.
    if (!_vehicle || (message.sysid != _vehicle->id())) {
        return;
    }
    if ((message.compid != autopilotComponent) && ((message.compid < firstOdidComponent) || (message.compid > lastOdidComponent))) {
        return;
    }

    // Stays set when the device falls silent: _odidTimeout resets only the communication flag, so
    // support once seen remains known.
    if (!_available) {
        _available = true;
        emit availableChanged();
        qCDebug(RemoteIDManagerLog) << "Receiving ODID_ARM_STATUS for first time. Mavlink Open Drone ID support is available.";
    }
    // Starting the send timer just on this change matters: restarting it with every status would
    // push the next tick back each time and could keep it from firing.
    if (!_ridDeviceCommsGood) {
        _ridDeviceCommsGood = true;
        _sendMessagesTimer.start();
        emit ridDeviceCommsGoodChanged();
        qCDebug(RemoteIDManagerLog) << "Receiving ODID_ARM_STATUS from RID device";
    }
    // start() on a running timer begins the interval again, which is what keeps the timeout away
    // while statuses arrive.
    _odidTimeoutTimer.start();

    // A payload trimmed by MAVLink 2 decodes with zeros in place of the trimmed bytes.
    mavlink_open_drone_id_arm_status_t armStatus;
    mavlink_msg_open_drone_id_arm_status_decode(&message, &armStatus);
    const uint8_t status = armStatus.status;

    if (status == MAV_ODID_ARM_STATUS_GOOD_TO_ARM) {
        // Signals are emitted on changes only, as the status repeats many times with the same
        // content.
        if (_vehicleReportsBasicIDMissing) {
            _vehicleReportsBasicIDMissing = false;
            emit vehicleReportsBasicIDMissingChanged();
        }
        if (!_armStatusError.isEmpty()) {
            _armStatusError.clear();
            emit armStatusErrorChanged();
        }
        if (!_armStatusGoodToArm) {
            _armStatusGoodToArm = true;
            emit armStatusGoodToArmChanged();
            qCDebug(RemoteIDManagerLog) << "Arm status GOOD TO ARM.";
        }
    } else if (status == MAV_ODID_ARM_STATUS_PRE_ARM_FAIL_GENERIC) {
        // A status value other than the two handled here leaves the last reported state as it is.
        if (_armStatusGoodToArm) {
            _armStatusGoodToArm = false;
            emit armStatusGoodToArmChanged();
        }
        // The error field has no terminator when the text fills it, so the search for the end is
        // bounded by the field's size.
        const int length = static_cast<int>(::strnlen(armStatus.error, sizeof(armStatus.error)));
        const QString error = QString::fromUtf8(armStatus.error, length);
        // An exact match on the device's wording; a different spelling is still shown as the arm
        // status error but does not set this flag.
        const bool basicIDMissing = (error == QLatin1String("missing basic_id message"));
        if (basicIDMissing != _vehicleReportsBasicIDMissing) {
            _vehicleReportsBasicIDMissing = basicIDMissing;
            emit vehicleReportsBasicIDMissingChanged();
            if (basicIDMissing) {
                qCDebug(RemoteIDManagerLog) << "Arm status error, basic_id is not set in RID device nor in GCS!";
            }
        }
        if (error != _armStatusError) {
            _armStatusError = error;
            emit armStatusErrorChanged();
            qCDebug(RemoteIDManagerLog) << "Arm status error:" << error;
        }
    }
}

void RemoteIDManager::_odidTimeout()
{
    // No test for a change is needed: the timer is started only after _handleArmStatus has set
    // this flag, so it is true here.
    _ridDeviceCommsGood = false;
    _sendMessagesTimer.stop();
    emit ridDeviceCommsGoodChanged();
    qCDebug(RemoteIDManagerLog) << "We stopped receiving heartbeat from RID device.";
}

// Disarming makes the position invalid, so that the next flight does not report the old one. If no
// usable position was known at arming, it is invalid as well and _sendSystem fills it in later.
void RemoteIDManager::_armedChanged(bool armed)
{
    // The take-off location is where the operator stood when the vehicle armed; it stays the
    // same for the whole flight.
    _takeoffPosition = armed ? _lastUsableLivePosition : QGeoCoordinate();
}

void RemoteIDManager::_sendMessages()
{
    // The send methods use _settings without testing it and rely on this check.
    if (!_settings) {
        return;
    }
    // Goes out on each tick, even without a usable position; the messages below depend on settings
    // and state.
    _sendSystem();
    if (_settings->basicIDValid() && _settings->sendBasicID()->rawValue().toBool()) {
        _sendBasicID();
    }
    // An emergency overrides the setting, and so does having declared or cleared one before.
    if (_settings->sendSelfID()->rawValue().toBool() || _emergencyDeclared || _selfIDForced) {
        _sendSelfID();
    }
    // In the EU region a valid operator ID is sent whatever the send setting says; elsewhere the
    // setting decides.
    if (_settings->operatorIDValidForRegion()
        && (_settings->sendOperatorID()->rawValue().toBool() || (_settings->region()->rawValue().toInt() == regionEU))) {
        _sendOperatorID();
    }
}

// Takes the packing as a function because the link, and with it the MAVLink channel, is known only
// here. It is called before this method returns, so callers may capture their locals by reference.
bool RemoteIDManager::_send(const std::function<void(uint32_t, uint8_t, uint8_t, mavlink_message_t *)> &pack)
{
    if (!_vehicle) {
        return false;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    // Without a primary link the message is dropped, not queued; the next tick builds a new one
    // from current values.
    if (!link) {
        return false;
    }
    mavlink_message_t message;
    pack(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &message);
    return _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

QGeoCoordinate RemoteIDManager::_liveOperatorPosition()
{
    GcsPositionReport report;
    if (_gcsPositionProvider) {
        report = _gcsPositionProvider(positionConsumer, positionMaxAgeMs);
    } else {
        report.sourceStatusText = tr("No ground station position source.");
    }

    // This default counts as a valid 3D coordinate for Qt, so the checks below have to look at
    // hasObservation first, or 0, 0 would be accepted as the operator's position.
    QGeoCoordinate coordinate(0, 0, 0);
    if (report.hasObservation) {
        coordinate = report.coordinate;
        // A missing altitude is not finite and is sent as unknown, so it needs no warning.
        // Otherwise the warning is given once and becomes possible again after an ellipsoid height
        // or a missing altitude.
        if ((report.altitudeReference == altitudeReferenceEllipsoid) || !std::isfinite(coordinate.altitude())) {
            _altitudeReferenceWarningGiven = false;
        } else if (!_altitudeReferenceWarningGiven) {
            qCWarning(RemoteIDManagerLog) << "GCS altitude is not a WGS84 ellipsoid height; sending it as the operator's geodetic altitude";
            _altitudeReferenceWarningGiven = true;
        }
    }

    // A timeout means just that an update is late, so it does not make the position unusable; the
    // source's status and the observation decide that. Other errors win over an active source.
    if ((report.positioningError != QGeoPositionInfoSource::NoError) && (report.positioningError != QGeoPositionInfoSource::UpdateTimeoutError)) {
        _updateGcsPositionStatus(false, tr("GCS GPS data error: %1").arg(report.positioningError));
    } else if (report.sourceStatus == GcsPositionReport::Active) {
        if (!report.hasObservation) {
            _updateGcsPositionStatus(false, tr("GCS GPS data is not valid."));
        } else if (!coordinate.isValid() || (coordinate.type() == QGeoCoordinate::InvalidCoordinate)) {
            _updateGcsPositionStatus(false, tr("GCS GPS data error: Invalid coordinate type."));
        } else if ((_settings->region()->rawValue().toInt() == regionFAA) && (coordinate.type() != QGeoCoordinate::Coordinate3D)) {
            // A 2D fix is enough outside the FAA region, where the altitude then goes out as
            // unknown.
            _updateGcsPositionStatus(false, tr("GCS GPS data error: Altitude data is mandatory for FAA regions."));
        } else {
            _updateGcsPositionStatus(true, QString());
        }
    } else if ((report.sourceStatus == GcsPositionReport::PermissionRequired) || (report.sourceStatus == GcsPositionReport::WaitingForFix)) {
        // Waiting for permission or a first fix is a normal state: the position is unusable, but
        // the empty text keeps it out of the log.
        _updateGcsPositionStatus(false, QString());
    } else {
        _updateGcsPositionStatus(false, report.sourceStatusText);
    }

    // The flag now reflects this very report. Keeping the last good position lets _armedChanged
    // use it even if the source has failed by the time the vehicle arms.
    if (_gcsPositionUsable) {
        _lastUsableLivePosition = coordinate;
    }
    return coordinate;
}

void RemoteIDManager::_sendSystem()
{
    QGeoCoordinate coordinate(0, 0, 0);
    const int locationType = _settings->locationType()->rawValue().toInt();
    if (locationType == locationTypeFixed) {
        const double latitude = _settings->latitudeFixed()->rawValue().toDouble();
        const double longitude = _settings->longitudeFixed()->rawValue().toDouble();
        const double altitude = _settings->altitudeFixed()->rawValue().toDouble();
        // Both limits are included, and a NaN fails the comparisons, so it is refused too.
        if ((latitude >= -90.0) && (latitude <= 90.0) && (longitude >= -180.0) && (longitude <= 180.0)) {
            coordinate = QGeoCoordinate(latitude, longitude, altitude);
            _updateGcsPositionStatus(true, QString());
        } else {
            _updateGcsPositionStatus(false, tr("The provided coordinates for FIXED position are invalid."));
        }
    } else {
        coordinate = _liveOperatorPosition();
        if ((locationType == locationTypeTakeoff) && _vehicle && _vehicle->armed()) {
            // Airborne with the take-off location type: report where the flight started.
            if (!_takeoffPosition.isValid() && _gcsPositionUsable) {
                _takeoffPosition = coordinate;
            }
            // The stored position counts as usable even when the live source has just failed,
            // which overrides the status set by _liveOperatorPosition.
            if (_takeoffPosition.isValid()) {
                coordinate = _takeoffPosition;
                _updateGcsPositionStatus(true, QString());
            }
        }
    }

    // Read after the branches above, which have all had their say on the flag by now.
    const bool usable = _gcsPositionUsable;
    // Degrees are scaled by 1e7 and truncated: 47.5 becomes 475000000. The largest value, 180
    // degrees, gives 1800000000 and still fits 32 signed bits.
    const int32_t latitude = usable ? static_cast<int32_t>(coordinate.latitude() * 1e7) : 0;
    const int32_t longitude = usable ? static_cast<int32_t>(coordinate.longitude() * 1e7) : 0;
    const float altitude = (usable && std::isfinite(coordinate.altitude())) ? static_cast<float>(coordinate.altitude()) : unknownAltitude;
    // Counts seconds from the start of 2019, so Unix time 1546300860 is sent as 60.
    const uint32_t timestamp = static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch() - odidEpochSeconds);
    const uint8_t classificationType = static_cast<uint8_t>(_settings->classificationType()->rawValue().toUInt());
    const uint8_t categoryEU = static_cast<uint8_t>(_settings->categoryEU()->rawValue().toUInt());
    const uint8_t classEU = static_cast<uint8_t>(_settings->classEU()->rawValue().toUInt());

    (void) _send([&](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_system_pack_chan(sysid, compid, channel, message, _targetSystem, _targetComponent, zeroIdOrMac,
                                                          static_cast<uint8_t>(locationType), classificationType, latitude, longitude,
                                                          1, 0, unknownAltitude, unknownAltitude, categoryEU, classEU, altitude, timestamp);
    });
}

void RemoteIDManager::_updateGcsPositionStatus(bool usable, const QString &error)
{
    // Logs an error when its text changes, not on every tick that repeats it.
    if (!error.isEmpty() && (error != _lastPositionError)) {
        _lastPositionError = error;
        qCWarning(RemoteIDManagerLog) << "GCS GPS error:" << error;
    }
    if (usable == _gcsPositionUsable) {
        return;
    }
    _gcsPositionUsable = usable;
    // Forgetting the text on recovery lets the same error be logged again if it comes back. This
    // is reached only on a change, as is the signal.
    if (usable) {
        _lastPositionError.clear();
    }
    emit gcsPositionUsableChanged();
}

void RemoteIDManager::_sendBasicID()
{
    const uint8_t idType = static_cast<uint8_t>(_settings->basicIDType()->rawValue().toUInt());
    const uint8_t uaType = static_cast<uint8_t>(_settings->basicIDUaType()->rawValue().toUInt());
    // The packing function copies the full 20 bytes of the field, so a shorter ID has to be padded
    // first.
    const QByteArray basicID = fixedLengthText(_settings->basicID()->rawValue().toString(), 20);
    (void) _send([&](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_basic_id_pack_chan(sysid, compid, channel, message, _targetSystem, _targetComponent, zeroIdOrMac,
                                                            idType, uaType, reinterpret_cast<const uint8_t *>(basicID.constData()));
    });
}

void RemoteIDManager::_sendSelfID()
{
    uint8_t descriptionType = MAV_ODID_DESC_TYPE_EMERGENCY;
    // The emergency text is the starting value; it also remains when no emergency is declared but
    // the chosen type is neither free text nor extended status.
    QString description = _settings->selfIDEmergency()->rawValue().toString();
    if (!_emergencyDeclared) {
        descriptionType = static_cast<uint8_t>(_settings->selfIDType()->rawValue().toUInt());
        switch (descriptionType) {
        case MAV_ODID_DESC_TYPE_TEXT:
            description = _settings->selfIDFree()->rawValue().toString();
            break;
        case MAV_ODID_DESC_TYPE_EXTENDED_STATUS:
            description = _settings->selfIDExtended()->rawValue().toString();
            break;
        default:
            break;
        }
    }
    // Cut or padded to the 23 bytes that the message's description field holds.
    const QByteArray text = fixedLengthText(description, 23);
    (void) _send([&](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_self_id_pack_chan(sysid, compid, channel, message, _targetSystem, _targetComponent, zeroIdOrMac,
                                                           descriptionType, text.constData());
    });
}

void RemoteIDManager::_sendOperatorID()
{
    const uint8_t operatorIDType = static_cast<uint8_t>(_settings->operatorIDType()->rawValue().toUInt());
    const bool eu = (_settings->region()->rawValue().toInt() == regionEU);
    // The region chooses between two separately stored IDs. Whether the chosen one is valid has
    // been checked in _sendMessages.
    const QByteArray operatorID = fixedLengthText((eu ? _settings->operatorIDEU() : _settings->operatorIDFAA())->rawValue().toString(), 20);
    (void) _send([&](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_operator_id_pack_chan(sysid, compid, channel, message, _targetSystem, _targetComponent,
                                                               zeroIdOrMac, operatorIDType, operatorID.constData());
    });
}
