/*
 * Runs one process-wide registry of joysticks on top of SDL. init() starts SDL and a first
 * discovery; after that a timer, or on Linux a change of device nodes, pumps SDL's events. A
 * discovery result is compared with the name map, vanished joysticks are released and the active
 * one is chosen again from the settings. A change of the active joystick, the active vehicle or
 * the stored list of enabled vehicles may start or stop polling, and it refreshes the snapshot
 * that other threads read. Event handlers find a joystick by its SDL instance id and pass the
 * event on as that joystick's signal.
 */
#include "JoystickManager.h"

#include "Joystick.h"
#include "JoystickDeviceWatch.h"
#include "JoystickManagerSettings.h"
#include "JoystickSDL.h"
#include "MOXBootSteps.h"
#include "MOXSubsystemObjects.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "SDLJoystick.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <iterator>

#include <SDL2/SDL.h>

MOX_LOGGING_CATEGORY(JoystickManagerLog, "Joystick.JoystickManager")

MOX_BOOT_STEP(JoystickManager, [](MOXApplication &) {
    JoystickManager *const manager = JoystickManager::instance();
    if (manager) {
        (void) manager->init();
    }
    // A station without joysticks is still a working station.
    return manager != nullptr;
})

// The QML global object and the core plug-in's context property hand it out.
MOX_SUBSYSTEM_OBJECT(JoystickManager, [] { return static_cast<QObject *>(JoystickManager::instance()); })

namespace JoystickManagerDetail {

// Guards creation and deletion of the instance. It is not recursive and is held while the
// constructor and destructor run, so nothing they call on this thread may come back to instance().
std::mutex instanceMutex;
JoystickManager *instance = nullptr;
// A copy of the instance pointer that is read without the mutex, so instanceIfExists() neither
// waits nor creates the manager.
std::atomic<JoystickManager *> published{nullptr};
constexpr int pumpIntervalMs = 500;
// After a device node came or went: the pumps that follow the first, each this long after the
// one before (udev names the device and sets its permissions a moment after the node appears).
constexpr int settlePumpDelaysMs[] = {250, 750, 2000};
QStringList deviceDirectories = JoystickDeviceWatch::defaultDirectories();

} // namespace JoystickManagerDetail

// Creates the manager on the first call and ties its life to the application object. The cleanup
// is registered only in that first call, so the application object has to exist by then.
JoystickManager *JoystickManager::instance()
{
    using namespace JoystickManagerDetail;
    QMutexLocker locker(&instanceMutex);
    if (!JoystickManagerDetail::instance) {
        JoystickManagerDetail::instance = new JoystickManager();
        published = JoystickManagerDetail::instance;
        if (QCoreApplication *const app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, []() {
                QMutexLocker destroyLocker(&instanceMutex);
                // Cleared before the delete, so code that asks for the manager during its
                // destruction gets null instead of a partly destroyed object.
                published = nullptr;
                delete JoystickManagerDetail::instance;
                JoystickManagerDetail::instance = nullptr;
            });
        }
    }
    return JoystickManagerDetail::instance;
}

JoystickManager *JoystickManager::instanceIfExists()
{
    return JoystickManagerDetail::published.load();
}

void JoystickManager::setDeviceDirectories(const QStringList &directories)
{
    JoystickManagerDetail::deviceDirectories = directories;
}

JoystickManager::JoystickManager(QObject *parent)
    : QObject(parent)
{
    // Registers the pointer type by name, which Qt needs to carry it as an argument through queued
    // connections.
    qRegisterMetaType<Joystick *>("Joystick*");
    SettingsManager *const settingsManager = SettingsManager::instance();
    // May be null. The manager then still lists devices, but it picks no joystick by itself and
    // counts no vehicle as enabled.
    _settings = settingsManager ? settingsManager->joystickManagerSettings() : nullptr;
    _pollingTimer.setInterval(JoystickManagerDetail::pumpIntervalMs);
    (void) connect(&_pollingTimer, &QTimer::timeout, this, &JoystickManager::_pump);
    _settleTimer.setSingleShot(true);
    (void) connect(&_settleTimer, &QTimer::timeout, this, &JoystickManager::_settlePump);

    if (_settings) {
        (void) connect(_settings->activeJoystickName(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
            const QString name = value.toString();
            // An empty name, or one whose device is not listed, leaves no joystick active.
            _setActiveJoystick((!name.isEmpty() && _name2JoystickMap.contains(name)) ? _name2JoystickMap.value(name) : nullptr);
        });
        (void) connect(_settings->joystickEnabledVehiclesIds(), &Fact::rawValueChanged, this, [this]() {
            MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
            Vehicle *const active = vehicles ? vehicles->activeVehicle() : nullptr;
            Joystick *const joystick = _activeJoystick.load();
            if (active && joystick) {
                if (joystickEnabledForVehicle(active)) {
                    // An uncalibrated joystick never flies: enabling it is taken back.
                    if (!joystick->settings()->calibrated()->rawValue().toBool()) {
                        qCWarning(JoystickManagerLog) << "Active joystick not calibrated but enabled, cannot start polling for active vehicle. "
                                                         "Setting joystick to disabled.";
                        // Writing the setting runs this same handler again. The nested run finds
                        // the vehicle disabled, stops the polling, publishes and emits, so the
                        // outer run has nothing left to do and returns.
                        setJoystickEnabledForVehicle(active, false);
                        return;
                    }
                    // The handler runs for a change to any vehicle's entry, so polling that
                    // already serves the active vehicle is left alone.
                    if (!(joystick->pollingFlags() & Joystick::PollingForVehicle)) {
                        joystick->_startPollingForActiveVehicle();
                    }
                } else {
                    joystick->_stopAllPollingForVehicle();
                }
            }
            _publishJoystickActive();
            emit activeJoystickEnabledForActiveVehicleChanged();
        });
    }
    if (MultiVehicleManager *const vehicles = MultiVehicleManager::instance()) {
        (void) connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this, &JoystickManager::_activeVehicleChanged);
    }
    qCDebug(JoystickManagerLog) << this;
}

JoystickManager::~JoystickManager()
{
    _pollingTimer.stop();
    _settleTimer.stop();
    for (auto it = _name2JoystickMap.cbegin(); it != _name2JoystickMap.cend(); ++it) {
        qCDebug(JoystickManagerLog) << "Releasing joystick:" << it.key();
        it.value()->_stopAllPollingForVehicle();
        it.value()->stop();
        // Deleted at once rather than with deleteLater(): the manager goes when the application
        // object is destroyed, and no event loop is left then to carry out a deferred deletion.
        delete it.value();
    }
    _name2JoystickMap.clear();
    _activeJoystick = nullptr;
    if (_started) {
        // SDL finds the watcher by function and user data together, so both must match the ones
        // given to SDL_AddEventWatch. It is taken out before SDL shuts down.
        SDL_DelEventWatch(&SDLJoystick::sdlEventWatcher, nullptr);
        SDLJoystick::shutdown();
    }
    // The cache still points to the joysticks deleted above. Left filled, it would hand them out
    // again at the next discovery.
    JoystickSDL::clearDiscoveryCache();
}

bool JoystickManager::init()
{
    // A repeated call reports success without installing the event watcher a second time.
    if (_started) {
        return true;
    }
    if (!SDLJoystick::init()) {
        return false;
    }
    {
        QMutexLocker locker(&SDLJoystick::lock());
        SDL_AddEventWatch(&SDLJoystick::sdlEventWatcher, nullptr);
    }
    // Must be set before the discovery below, which returns at once while this is false.
    _started = true;
#ifdef Q_OS_LINUX
    delete _deviceWatch;
    _deviceWatch = new JoystickDeviceWatch(JoystickManagerDetail::deviceDirectories, this);
    (void) connect(_deviceWatch, &JoystickDeviceWatch::changed, this, &JoystickManager::_deviceNodesChanged);
#endif
    emit sdlAvailableChanged();
    _checkForAddedOrRemovedJoysticks();
    _updatePollingTimer();
    return true;
}

void JoystickManager::_pump()
{
    // The joysticks read their devices under this lock too. SDL calls the event watcher from
    // inside the two calls below, so the watcher runs with the lock held.
    QMutexLocker locker(&SDLJoystick::lock());
    SDL_PumpEvents();
    SDL_JoystickUpdate();
    // Nothing reads SDL's queue (the watcher saw every event as it was pushed): keep it empty.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void JoystickManager::_updatePollingTimer()
{
    // Without the device watch (other systems, SDL not started, or no directory could be
    // watched) the pump also finds new devices, so it runs throughout.
    const bool needed = !_deviceWatch || _deviceWatch->watched().isEmpty() || !_name2JoystickMap.isEmpty();
    // Both branches check the timer's state, so a call that changes nothing does not restart the
    // running interval. With a working watch, the first listed joystick starts the 500 ms pump and
    // the loss of the last one stops it.
    if (needed && !_pollingTimer.isActive()) {
        qCDebug(JoystickManagerLog) << "Starting SDL event pump timer";
        _pollingTimer.start();
    } else if (!needed && _pollingTimer.isActive()) {
        qCDebug(JoystickManagerLog) << "No joystick listed: SDL events pumped only when device nodes change";
        _pollingTimer.stop();
    }
}

// Pumps at once and then starts the settle sequence from its first delay. A further node change
// during the sequence restarts it, so the last change gets the full set of pumps.
void JoystickManager::_deviceNodesChanged()
{
    _pump();
    _settleStep = 0;
    _settleTimer.start(JoystickManagerDetail::settlePumpDelaysMs[0]);
}

// Each run starts the single-shot timer for the next delay until the table is used up. With 250,
// 750 and 2000 the pumps come about 250, 1000 and 3000 ms after the node change.
void JoystickManager::_settlePump()
{
    _pump();
    ++_settleStep;
    if (_settleStep < int(std::size(JoystickManagerDetail::settlePumpDelaysMs))) {
        _settleTimer.start(JoystickManagerDetail::settlePumpDelaysMs[_settleStep]);
    }
}

// Brings the name map in line with a new discovery. The order matters: the active joystick is
// dropped while its object still exists, then lost joysticks are stopped, then the map is
// replaced, and only then is the active one chosen from the new map.
void JoystickManager::_checkForAddedOrRemovedJoysticks()
{
    if (!_started) {
        return;
    }
    qCDebug(JoystickManagerLog) << "Checking for added/removed joysticks, current count:" << _name2JoystickMap.size();
    const QMap<QString, Joystick *> newMap = JoystickSDL::discover();
    qCDebug(JoystickManagerLog) << "Discovery returned" << newMap.size() << "joysticks";

    if (Joystick *const active = _activeJoystick.load()) {
        const QString activeName = _name2JoystickMap.key(active);
        // The pointer is compared as well as the name, because a device plugged in again may come
        // back under the same name with a new object.
        if (activeName.isEmpty() || !newMap.contains(activeName) || newMap.value(activeName) != active) {
            qCInfo(JoystickManagerLog) << "Active joystick removed:" << (activeName.isEmpty() ? QStringLiteral("<stale>") : activeName);
            _setActiveJoystick(nullptr);
        }
    }
    for (auto it = _name2JoystickMap.cbegin(); it != _name2JoystickMap.cend(); ++it) {
        // value() gives null for a missing key, so this one test covers both a device that is gone
        // and a name that now belongs to another object.
        if (newMap.value(it.key()) == it.value()) {
            continue;
        }
        qCInfo(JoystickManagerLog) << "Joystick disconnected, releasing:" << it.key();
        it.value()->_stopAllPollingForVehicle();
        it.value()->stop();
        // discover() may already have asked for this deletion. A second deleteLater() does no
        // harm, and since neither takes effect before control is back in the event loop, the calls
        // above still reach a living object.
        it.value()->deleteLater();
    }
    for (auto it = newMap.cbegin(); it != newMap.cend(); ++it) {
        if (!_name2JoystickMap.contains(it.key())) {
            qCInfo(JoystickManagerLog) << "New joystick added:" << it.key();
        }
    }
    _name2JoystickMap = newMap;
    for (Joystick *const joystick : std::as_const(_name2JoystickMap)) {
        // Discovery creates the objects without a parent; from here on they belong to the manager.
        joystick->setParent(this);
    }
    _setActiveJoystickFromSettings();
    _updatePollingTimer();
    emit availableJoystickNamesChanged();
}

void JoystickManager::_setActiveJoystickFromSettings()
{
    if (!_settings) {
        return;
    }
    const QString stored = _settings->activeJoystickName()->rawValue().toString();
    if (!stored.isEmpty()) {
        // Only the device the operator chose may take over: when it is absent, no other device
        // is activated in its place (the operator chooses on the joystick page).
        if (_name2JoystickMap.contains(stored)) {
            _setActiveJoystick(_name2JoystickMap.value(stored));
        }
        return;
    }
    if (_name2JoystickMap.isEmpty()) {
        return;
    }
    // The map is sorted by name, so the first joystick is the first in that order, not the one
    // plugged in first.
    const QString first = _name2JoystickMap.firstKey();
    qCDebug(JoystickManagerLog) << "Auto-selecting first available joystick:" << first;
    // Storing the name can already activate the joystick through the handler connected in the
    // constructor. The direct call after it then finds nothing to change and returns.
    _settings->activeJoystickName()->setRawValue(first);
    _setActiveJoystick(_name2JoystickMap.value(first));
}

// An unknown or empty name switches the active joystick off. The stored setting is not touched.
void JoystickManager::_setActiveJoystickByName(const QString &name)
{
    _setActiveJoystick((!name.isEmpty() && _name2JoystickMap.contains(name)) ? _name2JoystickMap.value(name) : nullptr);
}

// The one place where the active joystick changes. The previous joystick is fully retired first,
// with its polling stopped and null published and signalled, so listeners never go straight from
// one device to another. Null as argument ends there.
void JoystickManager::_setActiveJoystick(Joystick *joystick)
{
    // The joystick must be the very object listed under its own name; an object that a discovery
    // has replaced is refused and the current choice stays.
    if (joystick && _name2JoystickMap.value(joystick->name()) != joystick) {
        qCWarning(JoystickManagerLog) << "Set active not in map" << joystick->name();
        return;
    }
    if (joystick == _activeJoystick.load()) {
        return;
    }
    if (Joystick *const previous = _activeJoystick.load()) {
        previous->_stopAllPollingForVehicle();
        _activeJoystick = nullptr;
        _publishJoystickActive();
        emit activeJoystickChanged(nullptr);
    }
    if (!joystick) {
        emit activeJoystickEnabledForActiveVehicleChanged();
        return;
    }
    qCDebug(JoystickManagerLog) << "Set active:" << joystick->name();
    _activeJoystick = joystick;
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    if (Vehicle *const active = vehicles ? vehicles->activeVehicle() : nullptr) {
        const bool enabled = joystickEnabledForVehicle(active);
        // Enabled but uncalibrated: the vehicle's entry is taken out of the setting and polling is
        // not started, though the joystick still becomes the active one and can be calibrated.
        if (joystick->requiresCalibration() && !joystick->settings()->calibrated()->rawValue().toBool() && enabled) {
            qCWarning(JoystickManagerLog) << "Active joystick not calibrated but enabled, cannot start polling for active vehicle. "
                                             "Setting joystick for vehicle to disabled.";
            setJoystickEnabledForVehicle(active, false);
        } else if (enabled) {
            // Published before polling starts, because a polling thread reads the snapshot and
            // would otherwise find the value from before the switch.
            _publishJoystickActive();
            joystick->_startPollingForActiveVehicle();
        }
    }
    _publishJoystickActive();
    emit activeJoystickChanged(joystick);
    emit activeJoystickEnabledForActiveVehicleChanged();
}

void JoystickManager::_activeVehicleChanged(Vehicle *activeVehicle)
{
    Joystick *const joystick = _activeJoystick.load();
    if (!joystick) {
        _publishJoystickActive();
        return;
    }
    // Polling is stopped for the old vehicle whatever comes next; it starts again only if the new
    // vehicle has joystick control enabled and the joystick is calibrated.
    joystick->_stopAllPollingForVehicle();
    if (activeVehicle && joystickEnabledForVehicle(activeVehicle)) {
        if (!joystick->settings()->calibrated()->rawValue().toBool()) {
            qCWarning(JoystickManagerLog) << "Active joystick not calibrated but enabled, cannot start polling for active vehicle. "
                                             "Setting joystick to disabled.";
            // The handler of this setting publishes the state and emits the signal, which is why
            // the function can return here.
            setJoystickEnabledForVehicle(activeVehicle, false);
            return;
        }
        _publishJoystickActive();
        joystick->_startPollingForActiveVehicle();
    }
    _publishJoystickActive();
    emit activeJoystickEnabledForActiveVehicleChanged();
}

QStringList JoystickManager::_enabledIds() const
{
    if (!_settings) {
        return {};
    }
    // The setting holds vehicle ids as text, such as "1,7". Skipping empty parts makes an empty
    // setting give an empty list; otherwise adding vehicle 7 to it would store ",7".
    return _settings->joystickEnabledVehiclesIds()->rawValue().toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool JoystickManager::joystickEnabledForVehicle(const Vehicle *vehicle) const
{
    // Whole entries are compared, so vehicle 1 is not found in "12,7".
    return vehicle && _enabledIds().contains(QString::number(vehicle->id()));
}

void JoystickManager::setJoystickEnabledForVehicle(const Vehicle *vehicle, bool enabled)
{
    if (!vehicle || !_settings) {
        return;
    }
    QStringList ids = _enabledIds();
    const QString id = QString::number(vehicle->id());
    if (enabled) {
        if (!ids.contains(id)) {
            ids.append(id);
        }
    } else {
        // Removes repeated entries too: disabling vehicle 7 in "7,1,7" leaves "1".
        ids.removeAll(id);
    }
    _settings->joystickEnabledVehiclesIds()->setRawValue(ids.join(QLatin1Char(',')));
}

bool JoystickManager::_computeEnabledForActiveVehicle() const
{
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    Vehicle *const active = vehicles ? vehicles->activeVehicle() : nullptr;
    return active && _activeJoystick.load() && joystickEnabledForVehicle(active);
}

// Other threads get the last published value, because the settings, the vehicle manager and the
// vehicle are used only from the manager's own thread. On that thread the answer is worked out
// afresh.
bool JoystickManager::activeJoystickEnabledForActiveVehicle() const
{
    if (QThread::currentThread() != thread()) {
        return _enabledSnapshot.load();
    }
    return _computeEnabledForActiveVehicle();
}

void JoystickManager::setActiveJoystickEnabledForActiveVehicle(bool enabled)
{
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    if (Vehicle *const active = vehicles ? vehicles->activeVehicle() : nullptr) {
        setJoystickEnabledForVehicle(active, enabled);
    }
}

// To be called after any change to the active joystick, the active vehicle or the enabled list,
// since the snapshot does not follow them by itself.
void JoystickManager::_publishJoystickActive()
{
    const bool enabled = _computeEnabledForActiveVehicle();
    _enabledSnapshot = enabled;
    // The on-screen joystick of the vehicle gives way while a real one flies it.
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    if (!vehicles || !vehicles->vehicles()) {
        return;
    }
    for (int i = 0; i < vehicles->vehicles()->count(); ++i) {
        if (auto *const vehicle = qobject_cast<Vehicle *>(vehicles->vehicles()->get(i))) {
            // Set on all listed vehicles, not only the active one, so that a vehicle that has just
            // stopped being active loses the flag. At most one vehicle holds true.
            vehicle->setProperty("_joystickActive", enabled && vehicle == vehicles->activeVehicle());
        }
    }
}

QStringList JoystickManager::linkedGroupMembers(const QString &groupId) const
{
    QStringList names;
    // An empty id means no group. Without this check it would match every joystick whose own group
    // id is empty.
    if (groupId.isEmpty()) {
        return names;
    }
    for (auto it = _name2JoystickMap.cbegin(); it != _name2JoystickMap.cend(); ++it) {
        if (it.value()->linkedGroupId() == groupId) {
            names.append(it.key());
        }
    }
    return names;
}

// The instance id is the one SDL puts in its events. Null means the device is not listed, or no
// longer, and the handlers below then drop the event.
Joystick *JoystickManager::_findJoystickByInstanceId(int instanceId) const
{
    for (Joystick *const joystick : _name2JoystickMap) {
        if (auto *const sdl = qobject_cast<JoystickSDL *>(joystick); sdl && sdl->instanceId() == instanceId) {
            return sdl;
        }
    }
    return nullptr;
}

void JoystickManager::_handleUpdateComplete(int instanceId)
{
    if (Joystick *const joystick = _findJoystickByInstanceId(instanceId)) {
        emit joystick->updateComplete();
    }
}

void JoystickManager::_handleBatteryUpdated(int instanceId)
{
    if (Joystick *const joystick = _findJoystickByInstanceId(instanceId)) {
        qCDebug(JoystickManagerLog) << "Battery updated for" << joystick->name();
        emit joystick->batteryStateChanged();
    }
}

void JoystickManager::_handleGamepadRemapped(int instanceId)
{
    if (Joystick *const joystick = _findJoystickByInstanceId(instanceId)) {
        qCDebug(JoystickManagerLog) << "Gamepad remapped:" << joystick->name();
        emit joystick->mappingRemapped();
    }
}

void JoystickManager::_handleTouchpadEvent(int instanceId, int touchpad, int finger, bool down, float x, float y, float pressure)
{
    if (Joystick *const joystick = _findJoystickByInstanceId(instanceId)) {
        emit joystick->touchpadEvent(touchpad, finger, down, x, y, pressure);
    }
}

void JoystickManager::_handleSensorUpdate(int instanceId, int sensor, float x, float y, float z)
{
    auto *const joystick = qobject_cast<JoystickSDL *>(_findJoystickByInstanceId(instanceId));
    if (!joystick) {
        return;
    }
    const QVector3D data(x, y, z);
    switch (sensor) {
    case SDL_SENSOR_ACCEL:
    case SDL_SENSOR_ACCEL_L:
    case SDL_SENSOR_ACCEL_R:
        // The reading is stored before the signal goes out, so a receiver that calls
        // accelerometerData() gets this same value. The left and right sensors of a split
        // controller share the one stored reading, and the latest wins.
        joystick->storeSensorReading(false, data);
        emit joystick->accelerometerDataUpdated(data);
        break;
    case SDL_SENSOR_GYRO:
    case SDL_SENSOR_GYRO_L:
    case SDL_SENSOR_GYRO_R:
        joystick->storeSensorReading(true, data);
        emit joystick->gyroscopeDataUpdated(data);
        break;
    default:
        break;
    }
}
