#include "GPSManager.h"

#include "GPSCorrectionManager.h"
#include "GPSObservation.h"
#include "GPSSettingsBindings.h"
#include "LinkManager.h"
#include "MOXBootSteps.h"
#include "MOXCorePlugin.h"
#include "MOXNetworkAvailabilityMonitor.h"
#include "NTRIPManager.h"
#include "NTRIPVehicleGgaSource.h"
#include "PositionManager.h"
#include "QtRuntimeScheduler.h"
#include "RTKSettings.h"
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

MOX_BOOT_STEP(GPSManagerShutdown, [](MOXApplication &) {
    if (GPSManager *manager = GPSManager::instance()) {
        manager->shutdown();
    }
    return true;
})

namespace {

QMutex instanceMutex;
GPSManager *processInstance = nullptr;
bool staticsDestroyed = false;

// Marks the end of static lifetime: instance() answers null from then on.
struct StaticLifetimeGuard
{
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
    auto *scheduler = new QtRuntimeScheduler();
    _scheduler = scheduler;
    _corrections = new GPSCorrectionManager(this, _scheduler);
    _positionManager = new PositionManager(this, _scheduler);
    // The receiver controller is created here, between the position manager and the network
    // monitor, once it joins the station (it takes the correction manager, the position manager
    // and the serial port manager).
    _networkMonitor = new MOXNetworkAvailabilityMonitor(this);
    NTRIPManagerDependencies dependencies;
    dependencies.corrections = _corrections;
    dependencies.networkMonitor = _networkMonitor;
    _ntrip = new NTRIPManager(this, _scheduler, dependencies);
    _vehicleGgaSource = new NTRIPVehicleGgaSource(this, _scheduler);

    qCDebug(GPSManagerLog) << this;

    _positionManager->setSourceFactory([](QObject *sourceParent) -> QGeoPositionInfoSource * {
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
    // The receiver controller is bound here, once it joins the station:
    //     GPSSettingsBindings::bindReceiver(rtk, receiver, apply its setConfiguration);
    GPSSettingsBindings::bindCorrections(settings ? settings->gpsCorrectionSettings() : nullptr, _corrections);
    GPSSettingsBindings::bindNtrip(settings ? settings->ntripSettings() : nullptr, _ntrip);
    _ntrip->init();
    // Last: the receiver controller's connection polling, with linksSuspended() as its pause
    // predicate, starts here once the controller joins the station.
}

void GPSManager::_initGgaSources()
{
    QPointer<NTRIPManager> ntrip(_ntrip);
    _vehicleGgaSource->attach([ntrip](NTRIPGgaReporter::PositionSource source, NTRIPGgaReporter::PositionProvider provider) {
        if (ntrip) {
            ntrip->setGgaPositionProvider(source, std::move(provider));
        }
    });
    // The receiver's own position (RTKReceiver) is registered here once the receiver controller
    // joins the station: its position tracker's fresh raw observation.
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
    // The receiver controller stops first here once it joins the station.
    _ntrip->shutdown();
    _corrections->shutdown();
    _positionManager->shutdown();
}

bool GPSManager::saveCurrentBasePosition()
{
    // The surveyed base position is the receiver's; without a receiver controller there is none.
    return false;
}

void GPSManager::writeFixedBasePosition(RTKSettings *settings, const GPSBasePosition &position)
{
    if (!settings) {
        return;
    }
    settings->fixedBasePositionLatitude()->setRawValue(position.latitude);
    settings->fixedBasePositionLongitude()->setRawValue(position.longitude);
    settings->fixedBasePositionAltitude()->setRawValue(position.altitude);
    settings->fixedBasePositionAccuracy()->setRawValue(position.accuracy);
}

bool GPSManager::linksSuspended()
{
    LinkManager *links = LinkManager::instance();
    return !links || links->connectionsBlockedBy(links);
}
