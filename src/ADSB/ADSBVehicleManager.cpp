/*
 * Keeps the aircraft in two containers, a map for lookup by address and a list model for views,
 * which must hold the same objects. Records arrive by direct call from MAVLink messages and
 * through a queued connection from the TCP link's thread, and both meet in adsbVehicleUpdate(). A
 * one-second timer removes silent aircraft and flushes held-back notifications. The enable setting
 * starts and stops the link together with its thread. The containers have no lock, so they may be
 * touched only on the manager's own thread.
 */
#include "ADSBVehicleManager.h"

#include "ADSBTCPLink.h"
#include "ADSBVehicle.h"
#include "ADSBVehicleManagerSettings.h"
#include "MAVLinkLib.h"
#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <cstring>

MOX_LOGGING_CATEGORY(ADSBVehicleManagerLog, "ADSB.ADSBVehicleManager")

MOX_BOOT_STEP(ADSBVehicleManager, [](MOXApplication &) { return ADSBVehicleManager::instance() != nullptr; })

namespace ADSBVehicleManagerDetail {

QMutex instanceMutex;
ADSBVehicleManager *instance = nullptr;
// Upper bound on how long _stop() blocks its caller.
constexpr unsigned long threadStopWaitMs = 5000;

} // namespace ADSBVehicleManagerDetail

ADSBVehicleManager *ADSBVehicleManager::instance()
{
    using namespace ADSBVehicleManagerDetail;
    // Guards creation and deletion of the instance, not the use of the returned pointer. QMutex is
    // not recursive, so neither the constructor nor the destructor may call instance().
    QMutexLocker locker(&instanceMutex);
    // The qualified name is needed: inside this member function a plain "instance" finds the
    // function itself.
    if (!ADSBVehicleManagerDetail::instance) {
        SettingsManager *settingsManager = SettingsManager::instance();
        // If the settings are not initialised at the first call, the manager is made without them
        // and runs no TCP feed; MAVLink records are still accepted.
        ADSBVehicleManagerSettings *settings =
            (settingsManager && settingsManager->initialized()) ? settingsManager->adsbVehicleManagerSettings() : nullptr;
        ADSBVehicleManagerDetail::instance = new ADSBVehicleManager(settings);
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, []() {
                QMutexLocker destroyLocker(&instanceMutex);
                delete ADSBVehicleManagerDetail::instance;
                ADSBVehicleManagerDetail::instance = nullptr;
            });
        }
    }
    return ADSBVehicleManagerDetail::instance;
}

ADSBVehicleManager::ADSBVehicleManager(ADSBVehicleManagerSettings *settings, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _adsbVehicleCleanupTimer(new QTimer(this))
    , _adsbVehicles(new QmlObjectListModel(this))
{
    // A queued connection has to copy its arguments by type name or id, so the record type is
    // registered before any link is connected.
    qRegisterMetaType<ADSB::VehicleInfo_t>("ADSB::VehicleInfo_t");

    // The clean-up runs only while there are aircraft to age: the first one starts it and the
    // last one to expire stops it.
    _adsbVehicleCleanupTimer->setObjectName(QStringLiteral("adsbVehicleCleanupTimer"));
    _adsbVehicleCleanupTimer->setSingleShot(false);
    _adsbVehicleCleanupTimer->setInterval(cleanupIntervalMs);
    (void) connect(_adsbVehicleCleanupTimer, &QTimer::timeout, this, &ADSBVehicleManager::_cleanupStaleVehicles);

    if (!_settings) {
        return;
    }
    Fact *const enabled = _settings->adsbServerConnectEnabled();
    (void) connect(enabled, &Fact::rawValueChanged, this, [this](const QVariant &value) {
        // Host and port are read at the moment of enabling, so a change to either takes effect the
        // next time the feed is started.
        if (value.toBool()) {
            _start(_settings->adsbServerHostAddress()->rawValue().toString(), static_cast<quint16>(_settings->adsbServerPort()->rawValue().toUInt()));
        } else {
            _stop();
        }
    });
    // The handler above fires on changes only; a setting that is already on needs this explicit
    // start.
    if (enabled->rawValue().toBool()) {
        _start(_settings->adsbServerHostAddress()->rawValue().toString(), static_cast<quint16>(_settings->adsbServerPort()->rawValue().toUInt()));
    }
}

ADSBVehicleManager::~ADSBVehicleManager()
{
    // The link's thread has to end before the manager goes. Timer, model and aircraft created by
    // the manager are its children.
    _stop();
}

bool ADSBVehicleManager::vehicleInfoFromMavlink(const mavlink_message_t &message, ADSB::VehicleInfo_t &info)
{
    using namespace ADSB;

    // The payload is read with its length capped at the message's size; a shorter one is
    // zero-extended (MAVLink 2 trims trailing zeros).
    mavlink_adsb_vehicle_t adsb{};
    mavlink_msg_adsb_vehicle_decode(&message, &adsb);
    // Returns before info is touched, so the caller's record stays as it was. A report exactly 15
    // s old is still used.
    if (adsb.tslc > maxContactAgeSeconds) {
        return false;
    }

    info = VehicleInfo_t();
    info.icaoAddress = adsb.ICAO_address;
    info.lastContact = adsb.tslc;
    if (adsb.flags & ADSB_FLAGS_VALID_COORDS) {
        // The message carries degrees times 1e7: 473977420 becomes 47.397742.
        const double latitude = adsb.lat / 1e7;
        const double longitude = adsb.lon / 1e7;
        // An implausible position only leaves the location flag unset; the other fields of the
        // message are still taken.
        if (isPlausiblePosition(latitude, longitude)) {
            info.availableFlags |= LocationAvailable;
            info.location.setLatitude(latitude);
            info.location.setLongitude(longitude);
        }
    }
    if (adsb.flags & ADSB_FLAGS_VALID_ALTITUDE) {
        info.availableFlags |= AltitudeAvailable;
        // Millimetres to metres. Without valid coordinates the location holds just the altitude,
        // so readers must go by the flags and not by the coordinate's validity.
        info.location.setAltitude(adsb.altitude / 1000.0);
    }
    if (adsb.flags & ADSB_FLAGS_VALID_HEADING) {
        info.availableFlags |= HeadingAvailable;
        // Hundredths of a degree: 9000 becomes 90.0. The speeds below are scaled from cm/s to m/s
        // in the same way.
        info.heading = adsb.heading / 100.0;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_VELOCITY) {
        info.availableFlags |= VelocityAvailable;
        info.velocity = adsb.hor_velocity / 100.0;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_CALLSIGN) {
        info.availableFlags |= CallsignAvailable;
        info.callsign = QString::fromLatin1(adsb.callsign, sizeof(adsb.callsign));
    }
    if (adsb.flags & ADSB_FLAGS_VALID_SQUAWK) {
        info.availableFlags |= SquawkAvailable;
        info.squawk = adsb.squawk;
    }
    if (adsb.flags & ADSB_FLAGS_SIMULATED) {
        info.simulated = true;
    }
    if (adsb.flags & ADSB_FLAGS_VERTICAL_VELOCITY_VALID) {
        info.availableFlags |= VerticalVelAvailable;
        info.verticalVel = adsb.ver_velocity / 100.0;
    }
    if (adsb.flags & ADSB_FLAGS_BARO_VALID) {
        info.baro = true;
    }
    return true;
}

void ADSBVehicleManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_ADSB_VEHICLE) {
        return;
    }
    ADSB::VehicleInfo_t info;
    if (vehicleInfoFromMavlink(message, info)) {
        adsbVehicleUpdate(info);
    }
}

void ADSBVehicleManager::adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo)
{
    // For an unknown address value() returns a null pointer, which leads on to the creation below.
    if (ADSBVehicle *vehicle = _adsbVehicleMap.value(vehicleInfo.icaoAddress)) {
        vehicle->update(vehicleInfo);
        return;
    }
    // An aircraft enters the list with its first position. A callsign or velocity heard before
    // that is dropped and has to be received again.
    if (!(vehicleInfo.availableFlags & ADSB::LocationAvailable)) {
        return;
    }
    // The constructor already merges the record, so no separate update() is needed.
    auto *vehicle = new ADSBVehicle(vehicleInfo, this);
    _adsbVehicleMap.insert(vehicleInfo.icaoAddress, vehicle);
    _adsbVehicles->append(vehicle);
    if (!_adsbVehicleCleanupTimer->isActive()) {
        _adsbVehicleCleanupTimer->start();
    }
    qCDebug(ADSBVehicleManagerLog) << "Added" << vehicleInfo.icaoAddress;
}

void ADSBVehicleManager::_cleanupStaleVehicles()
{
    // Runs from the end, so removing an entry does not shift those still to be visited.
    for (int index = _adsbVehicles->count() - 1; index >= 0; --index) {
        auto *vehicle = qobject_cast<ADSBVehicle *>(_adsbVehicles->get(index));
        if (!vehicle) {
            continue;
        }
        const qint64 lastSeen = vehicle->lastSeenMs();
        // An aircraft silent for exactly _expiryMs stays; it goes on the first tick after that.
        if ((lastSeen < 0) || (lastSeen > _expiryMs)) {
            qCDebug(ADSBVehicleManagerLog) << "Expired" << vehicle->icaoAddress();
            (void) _adsbVehicles->removeAt(index);
            (void) _adsbVehicleMap.remove(vehicle->icaoAddress());
            // Deferred, because the object is still used after its removal from the model, for its
            // address, and by whatever reacts to that removal.
            vehicle->deleteLater();
        } else {
            vehicle->flushPendingNotifications();
        }
    }
    if (_adsbVehicles->count() == 0) {
        _adsbVehicleCleanupTimer->stop();
    }
}

void ADSBVehicleManager::_start(const QString &hostAddress, quint16 port)
{
    // One link at a time: a second start is refused until _stop() has cleared the pointers.
    if (_adsbTcpLink) {
        qCWarning(ADSBVehicleManagerLog) << "TCP Link already started";
        return;
    }
    if (hostAddress.isEmpty()) {
        qCWarning(ADSBVehicleManagerLog) << "No ADSB server host address set";
        return;
    }

    _adsbTcpLinkThread = new QThread();
    _adsbTcpLinkThread->setObjectName(QStringLiteral("ADSBTCPLink"));
    // Made without a parent, since QObject cannot move an object that has one to another thread.
    // The socket is a child of the link and moves with it.
    _adsbTcpLink = new ADSBTCPLink(hostAddress, port);
    _adsbTcpLink->moveToThread(_adsbTcpLinkThread);
    (void) connect(_adsbTcpLinkThread, &QThread::started, _adsbTcpLink, &ADSBTCPLink::start);
    (void) connect(_adsbTcpLinkThread, &QThread::finished, _adsbTcpLink, &QObject::deleteLater);
    (void) connect(_adsbTcpLink, &ADSBTCPLink::adsbVehicleUpdate, this, &ADSBVehicleManager::adsbVehicleUpdate, Qt::QueuedConnection);
    (void) connect(_adsbTcpLink, &ADSBTCPLink::errorOccurred, this, &ADSBVehicleManager::_linkError, Qt::QueuedConnection);
    // Started last, when the connections are in place: started runs the link's start() on the new
    // thread, so the socket connects and reads there.
    _adsbTcpLinkThread->start(QThread::InheritPriority);
}

void ADSBVehicleManager::_stop()
{
    if (!_adsbTcpLinkThread) {
        return;
    }
    _adsbTcpLinkThread->quit();
    // On a timeout the pointers are kept: the thread may still be using the link, and destroying a
    // running QThread aborts the program. feedRunning() then stays true and a later _stop() waits
    // again.
    if (!_adsbTcpLinkThread->wait(ADSBVehicleManagerDetail::threadStopWaitMs)) {
        qCWarning(ADSBVehicleManagerLog) << "ADSBTCPLink thread failed to stop";
        return;
    }
    // The finished thread has already run the link's deferred deletion.
    delete _adsbTcpLinkThread;
    _adsbTcpLink = nullptr;
    _adsbTcpLinkThread = nullptr;

    // Clears the whole list, aircraft known from MAVLink included. The map holds plain pointers to
    // the same objects, so it must be emptied along with the model. The timer stops itself at its
    // next tick.
    _adsbVehicles->clearAndDeleteContents();
    _adsbVehicleMap.clear();
}

void ADSBVehicleManager::_linkError(const QString &errorMsg, bool stopped)
{
    qCDebug(ADSBVehicleManagerLog) << errorMsg;
    QString message = tr("ADSB Server Error: %1").arg(errorMsg);
    if (stopped) {
        message.append(QLatin1Char('\n')).append(tr("ADSB has been disabled"));
    }
    // Without an application object the error is only logged.
    if (moxApp()) {
        MOX::showAppMessage(message);
    }
    if (stopped && _settings) {
        // Switching the setting off, rather than calling _stop() here, lets the handler from the
        // constructor stop the feed and keeps setting and link in step.
        _settings->adsbServerConnectEnabled()->setRawValue(false);
    }
}
