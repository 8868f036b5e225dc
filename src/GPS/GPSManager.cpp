/*
 * Builds, wires, starts and stops the ground station's GNSS objects, and hooks that life cycle
 * into the application's boot steps. The constructor creates the objects and hands them what they
 * depend on; init() then binds the settings and starts them, and shutdown() stops them. Positions
 * for GGA reports are pulled: the NTRIP client is given provider functions that look one up when
 * called. The process-wide instance is made on demand under a mutex and deleted with the
 * application object.
 */
#include "GPSManager.h"

#include "GPSCorrectionManager.h"
#include "GPSObservation.h"
#include "GPSReceiver.h"
#include "GPSReceiverFactGroup.h"
#include "GPSSourceHealth.h"
#include "GPSSettingsBindings.h"
#include "LinkManager.h"
#include "MOXBootSteps.h"
#include "MOXCorePlugin.h"
#include "MOXNetworkAvailabilityMonitor.h"
#include "MOXSubsystemObjects.h"
#include "NTRIPManager.h"
#include "NTRIPVehicleGgaSource.h"
#include "PositionManager.h"
#include "QtRuntimeScheduler.h"
#include "RTKSettings.h"
#include "SerialPortManager.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>

MOX_LOGGING_CATEGORY(GPSManagerLog, "GPS.GPSManager")

MOX_BOOT_STEP(GPSManager, [](MOXApplication &) {
    GPSManager *manager = GPSManager::instance();
    if (manager) {
        manager->init();
    }
    return manager != nullptr;
})

// The QML global object hands these out without knowing the GNSS classes.
MOX_SUBSYSTEM_OBJECT(GPSManager, [] { return static_cast<QObject *>(GPSManager::instance()); })
MOX_SUBSYSTEM_OBJECT(PositionManager, []() -> QObject * {
    GPSManager *const manager = GPSManager::instance();
    return manager ? manager->positionManager() : nullptr;
})

MOX_BOOT_STEP(GPSManagerShutdown, [](MOXApplication &) {
    if (GPSManager *manager = GPSManager::instance()) {
        manager->shutdown();
    }
    return true;
})

namespace {

// Held while instance() creates the manager and while the application's end deletes it. It is not
// recursive, so nothing the constructor or destructor calls on the same thread may call
// instance(): that would deadlock.
QMutex instanceMutex;
GPSManager *processInstance = nullptr;
bool staticsDestroyed = false;

// Marks the end of static lifetime: instance() answers null from then on.
struct StaticLifetimeGuard
{
    // Statics of one file are destroyed in reverse order of definition, so this runs before
    // instanceMutex goes. instance() therefore tests the flag, a plain bool, before it touches the
    // mutex.
    ~StaticLifetimeGuard() { staticsDestroyed = true; }
} staticLifetimeGuard;

} // namespace

GPSManager *GPSManager::instance()
{
    if (staticsDestroyed) {
        return nullptr;
    }
    QMutexLocker locker(&instanceMutex);
    if (!processInstance) {
        processInstance = new GPSManager();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) connect(app, &QObject::destroyed, []() {
                // The pointer is cleared under the same lock that instance() takes, so no caller
                // gets the manager while it is being deleted.
                QMutexLocker destroyLocker(&instanceMutex);
                delete processInstance;
                processInstance = nullptr;
            });
        }
    }
    return processInstance;
}

GPSManager::GPSManager(QObject *parent)
    : QObject(parent)
{
    // Has no parent yet: QObject deletes children in the order they were added, so a parent given
    // here would make the scheduler the first to go.
    auto *scheduler = new QtRuntimeScheduler();
    _scheduler = scheduler;
    _corrections = new GPSCorrectionManager(this, _scheduler);
    _positionManager = new PositionManager(this, _scheduler);
    GPSReceiverDependencies receiverDependencies;
    // The receiver and the NTRIP client share this correction manager, so it has to exist before
    // either of them.
    receiverDependencies.corrections = _corrections;
    receiverDependencies.positionManager = _positionManager;
    receiverDependencies.serialPortManager = SerialPortManager::instance();
    _receiver = new GPSReceiver(this, _scheduler, receiverDependencies);
    _networkMonitor = new MOXNetworkAvailabilityMonitor(this);
    NTRIPManagerDependencies dependencies;
    dependencies.corrections = _corrections;
    dependencies.networkMonitor = _networkMonitor;
    _ntrip = new NTRIPManager(this, _scheduler, dependencies);
    _vehicleGgaSource = new NTRIPVehicleGgaSource(this, _scheduler);

    qCDebug(GPSManagerLog) << this;

    _positionManager->setSourceFactory([](QObject *sourceParent) -> QGeoPositionInfoSource * {
        // Looked up whenever a source is asked for, so the plugin need not exist when the manager
        // is constructed; without one the factory gives null.
        MOXCorePlugin *plugin = MOXCorePlugin::instance();
        return plugin ? plugin->createPositionSource(sourceParent) : nullptr;
    });

    // Last, so that it is deleted after every object that schedules work on it.
    scheduler->setParent(this);
}

GPSManager::~GPSManager()
{
    shutdown();
    qCDebug(GPSManagerLog) << this;
}

void GPSManager::init()
{
    if (_initialized || _shutDown) {
        return;
    }
    _initialized = true;

    SettingsManager *settings = SettingsManager::instance();
    RTKSettings *rtk = settings ? settings->rtkSettings() : nullptr;

    GPSSettingsBindings::bindPositionManager(rtk, _positionManager);
    _positionManager->start();
    _initGgaSources();
    QPointer<GPSReceiver> receiver(_receiver);
    GPSSettingsBindings::bindReceiver(rtk, _receiver, [receiver](const GPSReceiverConfiguration &configuration) {
        if (receiver) {
            receiver->setConfiguration(configuration);
        }
    });
    GPSSettingsBindings::bindCorrections(settings ? settings->gpsCorrectionSettings() : nullptr, _corrections);
    GPSSettingsBindings::bindNtrip(settings ? settings->ntripSettings() : nullptr, _ntrip);
    _ntrip->init();
    // Last: the receiver's connection polling, paused for good once the links are suspended.
    _receiver->startConnectionPolling(&GPSManager::linksSuspended);
}

void GPSManager::_initGgaSources()
{
    QPointer<NTRIPManager> ntrip(_ntrip);
    _vehicleGgaSource->attach([ntrip](NTRIPGgaReporter::PositionSource source, NTRIPGgaReporter::PositionProvider provider) {
        if (ntrip) {
            ntrip->setGgaPositionProvider(source, std::move(provider));
        }
    });
    // The receiver's own position: its position tracker's fresh raw observation.
    QPointer<GPSSourceHealth> receiverHealth(_receiver->positionHealth());
    _ntrip->setGgaPositionProvider(NTRIPGgaReporter::PositionSource::RTKReceiver, [receiverHealth]() -> std::optional<GPSObservation> {
        // The health object is captured once, at wiring time, and this provider keeps following
        // that object. Once it is deleted the provider answers with no position.
        if (!receiverHealth) {
            return std::nullopt;
        }
        return receiverHealth->freshObservation(GPSObservationUse::Raw);
    });
    QPointer<PositionManager> positionManager(_positionManager);
    _ntrip->setGgaPositionProvider(NTRIPGgaReporter::PositionSource::GCSPosition, [positionManager]() -> std::optional<GPSObservation> {
        if (!positionManager) {
            return std::nullopt;
        }
        return positionManager->selectedObservation(GPSObservationUse::Raw);
    });
}

void GPSManager::shutdown()
{
    if (_shutDown) {
        return;
    }
    _shutDown = true;
    qCDebug(GPSManagerLog) << "Shutting down GPS sources and correction outputs";
    // The receiver and the NTRIP client both use the correction manager, so they stop before it;
    // the position manager, which the receiver also uses, goes last. Nothing is deleted here, so
    // the getters stay valid until the destructor has run.
    _receiver->shutdown();
    _ntrip->shutdown();
    _corrections->shutdown();
    _positionManager->shutdown();
}

bool GPSManager::saveCurrentBasePosition()
{
    GPSReceiverFactGroup *facts = _receiver ? _receiver->facts() : nullptr;
    if (!facts || !facts->currentBasePosition()) {
        return false;
    }
    SettingsManager *settings = SettingsManager::instance();
    RTKSettings *rtk = settings ? settings->rtkSettings() : nullptr;
    if (!rtk) {
        return false;
    }
    // A copy, so the four values written belong to one survey result even if a reaction to the
    // writes changes the facts.
    const GPSReceiverFactGroup::BasePosition base = *facts->currentBasePosition();
    facts->setCurrentBasePositionSaved(true);
    writeFixedBasePosition(rtk, GPSBasePosition{base.latitude, base.longitude, base.altitude, base.accuracy});
    return true;
}

void GPSManager::writeFixedBasePosition(RTKSettings *settings, const GPSBasePosition &position)
{
    if (!settings) {
        return;
    }
    // These are four separate facts, so a reader between two writes sees new and old values mixed.
    // The base mode is not touched: the receiver configuration uses the values as a fixed base
    // only in mode 1.
    settings->fixedBasePositionLatitude()->setRawValue(position.latitude);
    settings->fixedBasePositionLongitude()->setRawValue(position.longitude);
    settings->fixedBasePositionAltitude()->setRawValue(position.altitude);
    settings->fixedBasePositionAccuracy()->setRawValue(position.accuracy);
}

bool GPSManager::linksSuspended()
{
    LinkManager *links = LinkManager::instance();
    // A missing link manager counts as suspended, so polling does nothing then. The link manager
    // is passed as the blocker, so the question is about its own block.
    return !links || links->connectionsBlockedBy(links);
}
