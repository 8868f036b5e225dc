/*
 * Turns autopilot heartbeats into Vehicle objects and keeps one of them active. A heartbeat passes
 * a chain of filters before a vehicle is created, connected, appended to the list and announced.
 * Changing the active vehicle and deleting a vehicle both run in two phases: the availability
 * flags drop first, and after a short timer the pointer changes and the flags rise again, which
 * gives listeners time to let go of the old vehicle. init() has to run first, since it connects
 * the heartbeat signal and starts the station's own heartbeat timer.
 */
#include "MultiVehicleManager.h"

#include "FirmwareUpgradeSettings.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MOXAppMessage.h"
#include "MOXBootSteps.h"
#include "MOXCorePlugin.h"
#include "MOXOptions.h"
#include "MavlinkSettings.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>

MOX_LOGGING_CATEGORY(MultiVehicleManagerLog, "Vehicle.MultiVehicleManager")

namespace MultiVehicleManagerDetail {
QMutex instanceMutex;
// Becomes null by itself when the application object deletes the manager, which is how instance()
// notices that the manager is gone.
QPointer<MultiVehicleManager> instance;
bool instanceCreated = false;
} // namespace MultiVehicleManagerDetail

MOX_BOOT_STEP(MultiVehicleManager, [](MOXApplication &) {
    MultiVehicleManager::instance()->init();
    return true;
})

MultiVehicleManager *MultiVehicleManager::instance()
{
    QMutexLocker locker(&MultiVehicleManagerDetail::instanceMutex);
    if (!MultiVehicleManagerDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        // No application object although a manager existed before means the process is shutting
        // down. A new manager would have no parent to delete it, so callers get null here and have
        // to cope with it.
        if (!application && MultiVehicleManagerDetail::instanceCreated) {
            return nullptr;
        }
        // Parented to the application object, so it goes when the application goes.
        MultiVehicleManagerDetail::instance = new MultiVehicleManager(application);
        MultiVehicleManagerDetail::instanceCreated = true;
    }
    return MultiVehicleManagerDetail::instance;
}

MultiVehicleManager::MultiVehicleManager(QObject *parent)
    : QObject(parent)
    , _vehiclesModel(new QmlObjectListModel(this))
    , _selectedVehiclesModel(new QmlObjectListModel(this))
{
    qCDebug(MultiVehicleManagerLog) << this;
    // The timer is configured here but started in init(), so an instance that was not initialised
    // sends no periodic heartbeat.
    _gcsHeartbeatTimer.setInterval(gcsHeartbeatIntervalMs);
    _gcsHeartbeatTimer.setSingleShot(false);
}

MultiVehicleManager::~MultiVehicleManager()
{
    qCDebug(MultiVehicleManagerLog) << "~MultiVehicleManager" << this;
    _gcsHeartbeatTimer.stop();
}

void MultiVehicleManager::init()
{
    // A second call would connect the signals twice and replace the offline-editing vehicle, so it
    // returns at once.
    if (_initialized) {
        return;
    }
    _offlineEditingVehicle = new Vehicle(this);
    if (MAVLinkProtocol *protocol = MAVLinkProtocol::instance()) {
        (void) connect(protocol, &MAVLinkProtocol::vehicleHeartbeatInfo, this, &MultiVehicleManager::_vehicleHeartbeatInfo);
    }
    (void) connect(&_gcsHeartbeatTimer, &QTimer::timeout, this, &MultiVehicleManager::_sendGCSHeartbeat);
    _gcsHeartbeatTimer.start();
    _initialized = true;
}

Vehicle *MultiVehicleManager::getVehicleById(uint vehicleId) const
{
    for (int i = 0; i < _vehiclesModel->count(); ++i) {
        Vehicle *vehicle = _vehiclesModel->value<Vehicle *>(i);
        if (vehicle && (vehicle->id() == vehicleId)) {
            return vehicle;
        }
    }
    return nullptr;
}

void MultiVehicleManager::_vehicleHeartbeatInfo(LinkInterface *link, uint vehicleId, int componentId, int vehicleFirmwareType,
                                                int vehicleType)
{
    // Every heartbeat of every component passes here; the link's name is only wanted by the debug log.
    const auto linkName = [link]() {
        const SharedLinkConfigurationPtr config = link ? link->linkConfiguration() : SharedLinkConfigurationPtr();
        return config ? config->name() : QString();
    };
    // Cameras, gimbals and other components share the system id of their vehicle; the autopilot's
    // heartbeat alone may create one.
    if (componentId != MAV_COMP_ID_AUTOPILOT1) {
        qCDebug(MultiVehicleManagerLog) << "Ignoring heartbeat from unknown component port:vehicleId:componentId:fwType:vehicleType"
                                        << linkName() << vehicleId << componentId << vehicleFirmwareType << vehicleType;
        return;
    }

    // ArduPilot with the generic type is taken as a quadrotor. The types listed below announce
    // themselves with heartbeats too but are not vehicles to be managed.
    if ((vehicleType == MAV_TYPE_GENERIC) && (vehicleFirmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA)) {
        vehicleType = MAV_TYPE_QUADROTOR;
    } else {
        switch (vehicleType) {
        case MAV_TYPE_GCS:
        case MAV_TYPE_ONBOARD_CONTROLLER:
        case MAV_TYPE_GIMBAL:
        case MAV_TYPE_ADSB:
            return;
        default:
            break;
        }
    }

    // The first vehicle gets past this point whatever the option says; the option decides about
    // further ones while the list is not empty.
    if ((_vehiclesModel->count() > 0)) {
        const MOXCorePlugin *corePlugin = MOXCorePlugin::instance();
        if (corePlugin && !const_cast<MOXCorePlugin *>(corePlugin)->options()->multiVehicleEnabled()) {
            return;
        }
    }
    // System id 0 is MAVLink's broadcast address and cannot name a vehicle. An id already in the
    // list is the normal case, since heartbeats keep coming from a known vehicle.
    if ((vehicleId == 0) || getVehicleById(vehicleId)) {
        return;
    }

    qCDebug(MultiVehicleManagerLog) << "Adding new vehicle link:vehicleId:componentId:vehicleFirmwareType:vehicleType " << linkName()
                                    << vehicleId << 1 << vehicleFirmwareType << vehicleType;

    // A clash with the station's own id is reported to the user, but the vehicle is still created.
    if (vehicleId == MAVLinkProtocol::getSystemId()) {
        MOX::showAppMessage(tr("Warning: A vehicle is using the same system id as %1: %2").arg(QCoreApplication::applicationName()).arg(vehicleId));
    }

    Vehicle *vehicle = new Vehicle(link, vehicleId, MAV_COMP_ID_AUTOPILOT1, static_cast<MAV_AUTOPILOT>(vehicleFirmwareType),
                                   static_cast<MAV_TYPE>(vehicleType), this);
    (void) connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::allLinksRemoved, this, &MultiVehicleManager::_deleteVehiclePhase1);
    (void) connect(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                   &MultiVehicleManager::_vehicleParametersReadyChanged);

    // The vehicle is in the list before vehicleAdded is emitted, so a listener can already find it
    // with getVehicleById(). The extra heartbeat spares the new vehicle a wait of up to one timer
    // interval.
    _vehiclesModel->append(vehicle);
    _sendGCSHeartbeat();

    SettingsManager *settingsManager = SettingsManager::instance();
    if (settingsManager && settingsManager->initialized()) {
        settingsManager->firmwareUpgradeSettings()->defaultFirmwareType()->setRawValue(vehicleFirmwareType);
    }

    emit vehicleAdded(vehicle);

    // The first vehicle becomes active by itself; a later one just raises a message and leaves the
    // choice to the user.
    if (_vehiclesModel->count() == 1) {
        setActiveVehicle(vehicle);
    } else {
        MOX::showAppMessage(tr("Connected to Vehicle %1").arg(vehicleId));
    }
}

void MultiVehicleManager::_setActiveVehicleAvailable(bool available)
{
    if (available != _activeVehicleAvailable) {
        _activeVehicleAvailable = available;
        emit activeVehicleAvailableChanged(available);
    }
}

void MultiVehicleManager::_setParameterReadyVehicleAvailable(bool available)
{
    if (available != _parameterReadyVehicleAvailable) {
        _parameterReadyVehicleAvailable = available;
        emit parameterReadyVehicleAvailableChanged(available);
    }
}

bool MultiVehicleManager::_parametersReady(const Vehicle *vehicle)
{
    return vehicle && vehicle->parameterManager() && vehicle->parameterManager()->parametersReady();
}

Vehicle *MultiVehicleManager::activeVehicle() const
{
    return _activeVehicle;
}

void MultiVehicleManager::setActiveVehicle(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << "setActiveVehicle" << vehicle;
    if (vehicle == _activeVehicle) {
        return;
    }
    // The flags drop while the old vehicle is still the active one, so a user interface bound to
    // them can detach before the pointer changes. Without an active vehicle there is nothing to
    // drop.
    if (_activeVehicle) {
        _setActiveVehicleAvailable(false);
        _setParameterReadyVehicleAvailable(false);
    }
    QPointer<Vehicle> target(vehicle);
    QTimer::singleShot(phaseDelayMs, this, [this, target, vehicle]() {
        // A vehicle deleted in the meantime is not made active.
        _setActiveVehiclePhase2((vehicle && !target) ? nullptr : vehicle);
    });
}

void MultiVehicleManager::_setActiveVehiclePhase2(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << "_setActiveVehiclePhase2" << vehicle;
    // The pointer changes before the flags rise, so a listener to
    // activeVehicleAvailableChanged(true) already reads the new vehicle. A null vehicle leaves
    // both flags as they are.
    if (vehicle != _activeVehicle) {
        _activeVehicle = vehicle;
        emit activeVehicleChanged(vehicle);
    }
    if (_activeVehicle) {
        _setActiveVehicleAvailable(true);
        if (_parametersReady(_activeVehicle)) {
            _setParameterReadyVehicleAvailable(true);
        }
    }
}

void MultiVehicleManager::_vehicleParametersReadyChanged(bool parametersReady)
{
    // Only the active vehicle's parameters count, and only once the active vehicle is available
    // (during an active-vehicle change the second phase decides).
    const ParameterManager *sender = qobject_cast<const ParameterManager *>(QObject::sender());
    if (!_activeVehicle || !sender || (sender != _activeVehicle->parameterManager()) || !_activeVehicleAvailable) {
        return;
    }
    if (parametersReady != _parameterReadyVehicleAvailable) {
        _parameterReadyVehicleAvailable = parametersReady;
        emit parameterReadyVehicleAvailableChanged(parametersReady);
    }
}

void MultiVehicleManager::_deleteVehiclePhase1(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << "_deleteVehiclePhase1" << vehicle;
    // A vehicle that has already left the list is turned away here, so a repeated signal cannot
    // schedule a second deletion.
    if (!_vehiclesModel->contains(vehicle)) {
        qCWarning(MultiVehicleManagerLog) << "Vehicle not found in map!";
        return;
    }
    (void) _vehiclesModel->removeOne(vehicle);
    deselectVehicle(vehicle->id());

    // Both flags drop whichever vehicle is going, even if the active one stays. The second phase
    // raises them again when an active vehicle remains.
    _setActiveVehicleAvailable(false);
    _setParameterReadyVehicleAvailable(false);

    emit vehicleRemoved(vehicle);

    // The raw pointer stays valid over the delay because deleteLater() is not called before the
    // end of the second phase.
    QTimer::singleShot(phaseDelayMs, this, [this, vehicle]() { _deleteVehiclePhase2(vehicle); });
}

void MultiVehicleManager::_deleteVehiclePhase2(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << "_deleteVehiclePhase2" << vehicle;

    // The active vehicle stays active while it exists: only when the deleted vehicle was the
    // active one does the first remaining vehicle take its place.
    Vehicle *newActiveVehicle = _activeVehicle;
    // With vehicles 1, 2 and 3 and vehicle 2 active, removing 2 makes 1 active, while removing 3
    // leaves 2 in place. With no vehicle left the active one becomes null.
    if (!newActiveVehicle || (newActiveVehicle == vehicle) || !_vehiclesModel->contains(newActiveVehicle)) {
        newActiveVehicle = (_vehiclesModel->count() > 0) ? _vehiclesModel->value<Vehicle *>(0) : nullptr;
    }
    if (newActiveVehicle != _activeVehicle) {
        _activeVehicle = newActiveVehicle;
        emit activeVehicleChanged(newActiveVehicle);
    }
    if (_activeVehicle) {
        _setActiveVehicleAvailable(true);
        if (_parametersReady(_activeVehicle)) {
            _setParameterReadyVehicleAvailable(true);
        }
    }
    // Deleted from the event loop and after activeVehicleChanged, so slots that run directly on
    // that signal can still touch the old vehicle.
    vehicle->deleteLater();
}

void MultiVehicleManager::selectVehicle(uint vehicleId)
{
    // Keeps each vehicle at most once in the selection, which lets deselectVehicle() stop at its
    // first match.
    for (int i = 0; i < _selectedVehiclesModel->count(); ++i) {
        const Vehicle *selected = _selectedVehiclesModel->value<Vehicle *>(i);
        if (selected && (selected->id() == vehicleId)) {
            return;
        }
    }
    if (Vehicle *vehicle = getVehicleById(vehicleId)) {
        _selectedVehiclesModel->append(vehicle);
    }
}

void MultiVehicleManager::deselectVehicle(uint vehicleId)
{
    for (int i = 0; i < _selectedVehiclesModel->count(); ++i) {
        const Vehicle *selected = _selectedVehiclesModel->value<Vehicle *>(i);
        if (selected && (selected->id() == vehicleId)) {
            (void) _selectedVehiclesModel->removeAt(i);
            return;
        }
    }
}

void MultiVehicleManager::deselectAllVehicles()
{
    _selectedVehiclesModel->clear();
}

void MultiVehicleManager::_sendGCSHeartbeat()
{
    SettingsManager *settingsManager = SettingsManager::instance();
    // While the settings are not initialised the heartbeat is sent; the user's choice to turn it
    // off counts from then on.
    if (settingsManager && settingsManager->initialized() && !settingsManager->mavlinkSettings()->sendGCSHeartbeat()->rawValue().toBool()) {
        return;
    }
    LinkManager *linkManager = LinkManager::instance();
    if (!linkManager) {
        return;
    }
    // The local list holds shared pointers, so a link closed during the loop stays alive until the
    // loop is done.
    const QList<SharedLinkInterfacePtr> links = linkManager->links();
    for (const SharedLinkInterfacePtr &link : links) {
        if (!link->isConnected() || link->linkConfiguration()->isHighLatency()) {
            continue;
        }
        // Packed anew for each link, because MAVLink keeps the packet sequence number per channel
        // and one packed frame would not fit the others.
        mavlink_message_t message;
        (void) mavlink_msg_heartbeat_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(),
                                               &message, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID,
                                               MAV_MODE_FLAG_MANUAL_INPUT_ENABLED | MAV_MODE_FLAG_SAFETY_ARMED, 0, MAV_STATE_ACTIVE);
        (void) link->writeMessageThreadSafe(message);
    }
}
