/*
 * Reports the ground station's position and motion to vehicles on a repeating timer. The setting
 * picks the mode, and the mode together with the vehicles' flight modes decides whether the timer
 * runs. Each timeout takes a new observation, picks the target vehicles again, builds one report
 * and hands it to each target's firmware plugin. The timer state and the target choice are
 * therefore separate decisions: a running timer with no targets sends nothing.
 */
#include "FollowMe.h"

#include "AppSettings.h"
#include "FirmwarePlugin.h"
#include "GPSManager.h"
#include "MOXBootSteps.h"
#include "MultiVehicleManager.h"
#include "PositionManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QtMath>

MOX_LOGGING_CATEGORY(FollowMeLog, "API.FollowMe")

MOX_BOOT_STEP(FollowMe, [](MOXApplication &) {
    SettingsManager *settings = SettingsManager::instance();
    FollowMe *followMe = FollowMe::instance();
    // Without settings, init is skipped: the object exists but stays in mode Never, and the boot
    // step still succeeds.
    if (followMe && settings && settings->appSettings()) {
        followMe->init(settings->appSettings()->followTarget());
    }
    return followMe != nullptr;
})

namespace {

// Guards the creation and deletion of the pointer below, not calls made on the object it points
// to.
QMutex instanceMutex;
FollowMe *processInstance = nullptr;

} // namespace

// Creates the object on first use, without a parent. When an application object exists at that
// moment, its destruction deletes the instance and clears the pointer; without one, nothing here
// deletes it.
FollowMe *FollowMe::instance()
{
    QMutexLocker locker(&instanceMutex);
    if (!processInstance) {
        processInstance = new FollowMe();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) connect(app, &QObject::destroyed, []() {
                // The deletion runs with the mutex held, and QMutex is not recursive, so the
                // destructor must not call instance().
                QMutexLocker destroyLocker(&instanceMutex);
                delete processInstance;
                processInstance = nullptr;
            });
        }
    }
    return processInstance;
}

FollowMe::FollowMe(QObject *parent)
    : QObject(parent)
{
    _reportTimer.setSingleShot(false);
    _reportTimer.setInterval(kReportIntervalMs);
}

FollowMe::~FollowMe() = default;

void FollowMe::init(Fact *followTargetSetting)
{
    // A null setting returns before the flag is set, so a later call with a real one still works.
    // Once initialised, further calls are ignored and cannot connect the timer twice.
    if (_initialized || !followTargetSetting) {
        return;
    }
    _initialized = true;
    (void) connect(&_reportTimer, &QTimer::timeout, this, &FollowMe::_sendGCSMotionReport);
    (void) connect(followTargetSetting, &Fact::rawValueChanged, this, &FollowMe::_settingsChanged);
    // The signal only reports later changes, so the present value is applied by hand.
    _settingsChanged(followTargetSetting->rawValue());
}

// Can be called repeatedly with true, as when the setting goes from Always to WhenInFollowMode:
// the unique connections keep a slot from being run twice per signal.
void FollowMe::_followVehicleList(bool follow)
{
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    if (!vehicles) {
        return;
    }
    if (follow) {
        (void) connect(vehicles, &MultiVehicleManager::vehicleAdded, this, &FollowMe::_vehicleAdded, Qt::UniqueConnection);
        (void) connect(vehicles, &MultiVehicleManager::vehicleRemoved, this, &FollowMe::_vehicleRemoved, Qt::UniqueConnection);
        // Vehicles that were there before the list was followed are watched as well.
        for (Vehicle *vehicle : _vehicles()) {
            (void) connect(vehicle, &Vehicle::flightModeChanged, this, &FollowMe::_enableIfVehicleInFollow, Qt::UniqueConnection);
        }
    } else {
        (void) disconnect(vehicles, &MultiVehicleManager::vehicleAdded, this, &FollowMe::_vehicleAdded);
        (void) disconnect(vehicles, &MultiVehicleManager::vehicleRemoved, this, &FollowMe::_vehicleRemoved);
    }
}

void FollowMe::_settingsChanged(const QVariant &value)
{
    // QVariant gives 0 for a value it cannot convert, which selects Never.
    _mode = value.toUInt();
    switch (_mode) {
    case Never:
        _followVehicleList(false);
        _reportTimer.stop();
        break;
    case Always:
        _followVehicleList(true);
        // Calling start() on a running QTimer begins its interval again, so an active timer is
        // left alone to keep the reports evenly spaced.
        if (!_reportTimer.isActive()) {
            _reportTimer.start();
        }
        break;
    case WhenInFollowMode:
        _followVehicleList(true);
        // Run after the connections are made, this check covers vehicles that are already in their
        // follow mode and so send no change signal.
        _enableIfVehicleInFollow();
        break;
    // An unknown value leaves the timer and connections as they were, but _sendGCSMotionReport
    // finds no targets for such a mode.
    default:
        break;
    }
}

void FollowMe::_vehicleAdded(Vehicle *vehicle)
{
    if (vehicle) {
        (void) connect(vehicle, &Vehicle::flightModeChanged, this, &FollowMe::_enableIfVehicleInFollow, Qt::UniqueConnection);
    }
    // The new vehicle may already be in its follow mode, so waiting for its first flight mode
    // change could delay the reports.
    _enableIfVehicleInFollow();
}

void FollowMe::_vehicleRemoved(Vehicle *vehicle)
{
    // The null slot removes every connection from this signal to this object. The check that
    // follows stops the timer if no listed vehicle is in follow mode, unless the mode is Always.
    if (vehicle) {
        (void) disconnect(vehicle, &Vehicle::flightModeChanged, this, nullptr);
    }
    _enableIfVehicleInFollow();
}

// Gives an empty list when the manager or its model is missing, so callers can loop without
// checks. Entries that are not vehicles are skipped.
QList<Vehicle *> FollowMe::_vehicles() const
{
    QList<Vehicle *> list;
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    QmlObjectListModel *model = manager ? manager->vehicles() : nullptr;
    if (!model) {
        return list;
    }
    for (int i = 0; i < model->count(); ++i) {
        if (auto *vehicle = qobject_cast<Vehicle *>(model->get(i))) {
            list.append(vehicle);
        }
    }
    return list;
}

bool FollowMe::isInFollowMode(const Vehicle *vehicle)
{
    if (!vehicle || !vehicle->firmwarePlugin()) {
        return false;
    }
    const QString followMode = vehicle->firmwarePlugin()->followFlightMode();
    // The empty test is needed for firmware that names no follow mode: an empty flight mode would
    // otherwise count as a match.
    return !followMode.isEmpty() && (vehicle->flightMode() == followMode);
}

void FollowMe::_enableIfVehicleInFollow()
{
    // In mode Always the timer runs whatever the flight modes are, so a vehicle leaving follow
    // mode must not stop it.
    if (_mode == Always) {
        return;
    }
    for (Vehicle *vehicle : _vehicles()) {
        if (isInFollowMode(vehicle)) {
            if (!_reportTimer.isActive()) {
                _reportTimer.start();
            }
            return;
        }
    }
    _reportTimer.stop();
}

// Fills the report from whatever the observation holds. The capabilities are overwritten, not
// added to, and tell the receiver which optional parts were present; fields without a source
// attribute keep the report's defaults.
FollowMe::GCSMotionReport FollowMe::motionReport(const GPSObservation &observation, quint8 &capabilities)
{
    GCSMotionReport report;
    const QGeoCoordinate coordinate = observation.position.coordinate();
    // Truncated toward zero, as the integer fields of the follow messages expect.
    report.lat_int = static_cast<int32_t>(coordinate.latitude() * 1.0e7);
    // Degrees times ten million: 47.5 becomes 475000000. The largest longitude, 180, gives
    // 1800000000, which still fits a signed 32-bit integer.
    report.lon_int = static_cast<int32_t>(coordinate.longitude() * 1.0e7);
    report.altMetersAMSL = coordinate.altitude();
    capabilities = GCSMotionPosition;

    const QGeoPositionInfo &info = observation.position;
    const bool hasDirection = info.hasAttribute(QGeoPositionInfo::Direction);
    if (hasDirection) {
        report.headingDegrees = info.attribute(QGeoPositionInfo::Direction);
        capabilities |= GCSMotionHeading;
    }
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        report.pos_std_dev[0] = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        // There is a single horizontal accuracy, so both horizontal axes get the same value.
        report.pos_std_dev[1] = report.pos_std_dev[0];
    }
    if (info.hasAttribute(QGeoPositionInfo::VerticalAccuracy)) {
        report.pos_std_dev[2] = info.attribute(QGeoPositionInfo::VerticalAccuracy);
    }
    if (info.hasAttribute(QGeoPositionInfo::VerticalSpeed)) {
        report.vzMetersPerSec = info.attribute(QGeoPositionInfo::VerticalSpeed);
    }
    // A ground speed without a direction cannot be split into components, so velocity is reported
    // only when both are present.
    if (hasDirection && info.hasAttribute(QGeoPositionInfo::GroundSpeed)) {
        const double direction = qDegreesToRadians(report.headingDegrees);
        const double speed = info.attribute(QGeoPositionInfo::GroundSpeed);
        // Direction is clockwise from north, so x is north and y is east: 5 m/s at 90 degrees
        // gives x of about 0 and y of 5.
        report.vxMetersPerSec = qCos(direction) * speed;
        report.vyMetersPerSec = qSin(direction) * speed;
        capabilities |= GCSMotionVelocity;
    }
    return report;
}

void FollowMe::_sendGCSMotionReport()
{
    GPSManager *gps = GPSManager::instance();
    PositionManager *positionManager = gps ? gps->positionManager() : nullptr;
    if (!positionManager) {
        return;
    }
    // With no observation to use, this round is skipped and the timer keeps running, so reports
    // resume by themselves.
    const std::optional<GPSObservation> observation = positionManager->selectedObservation(GPSObservationUse::Heading);
    if (!observation) {
        return;
    }

    QList<Vehicle *> targets;
    if (_mode == Always) {
        targets = _vehicles();
    } else if (_mode == WhenInFollowMode) {
        // The timer runs as soon as one vehicle follows, so each vehicle is tested again here to
        // leave out those in other flight modes.
        for (Vehicle *vehicle : _vehicles()) {
            if (isInFollowMode(vehicle)) {
                targets.append(vehicle);
            }
        }
    }
    if (targets.isEmpty()) {
        return;
    }

    quint8 capabilities = 0;
    // Built once before the loop, so all targets in a round get the same position and motion.
    const GCSMotionReport report = motionReport(*observation, capabilities);
    for (Vehicle *vehicle : targets) {
        qCDebug(FollowMeLog) << "sendGCSMotionReport latInt:lonInt:altMetersAMSL" << report.lat_int << report.lon_int << report.altMetersAMSL;
        // In mode Always the targets have not been checked for a firmware plugin, so one without
        // it is skipped here.
        if (FirmwarePlugin *plugin = vehicle->firmwarePlugin()) {
            plugin->sendGCSMotionReport(vehicle, report, capabilities);
        }
    }
}
