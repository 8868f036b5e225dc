/*
 * Keeps the list of registered factories and answers class queries and plugin lookups from it.
 * Each factory adds itself to the process-wide register from its constructor; the manager walks
 * that register in registration order and takes the first factory that lists the autopilot type.
 * The firmware classes are collected on the first query and cached, so factories have to be
 * registered before it.
 */
#include "FirmwarePluginManager.h"

#include "FirmwarePlugin.h"

#include <memory>

MOX_LOGGING_CATEGORY(FirmwarePluginManagerLog, "FirmwarePlugin.FirmwarePluginManager")
MOX_LOGGING_CATEGORY(FirmwarePluginFactoryLog, "FirmwarePlugin.FirmwarePluginFactory")

namespace FirmwarePluginManagerDetail {

// Lives until process exit; instance() answers null after its destruction.
struct ManagerHolder
{
    ~ManagerHolder()
    {
        // Set before the manager goes, so a call to instance() made while it is being destroyed
        // already gets null.
        destroyed = true;
        manager.reset();
    }
    std::unique_ptr<FirmwarePluginManager> manager{new FirmwarePluginManager()};
    bool destroyed = false;
};

} // namespace FirmwarePluginManagerDetail

FirmwarePluginFactory::FirmwarePluginFactory()
    : QObject(nullptr)
{
    // Stores the pointer only. The derived part is not constructed yet at this point, so its
    // virtual methods cannot be used here.
    FirmwarePluginFactoryRegister::instance()->addFactory(this);
}

FirmwarePluginFactory::~FirmwarePluginFactory() = default;

QList<MOXMAVLink::VehicleClass_t> FirmwarePluginFactory::supportedVehicleClasses() const
{
    return MOXMAVLink::allVehicleClasses();
}

FirmwarePluginFactoryRegister *FirmwarePluginFactoryRegister::instance()
{
    // Built on first use, so it exists for factories at namespace scope whichever source file is
    // initialised first.
    static FirmwarePluginFactoryRegister registerInstance;
    return &registerInstance;
}

FirmwarePluginManager *FirmwarePluginManager::instance()
{
    static FirmwarePluginManagerDetail::ManagerHolder holder;
    return holder.destroyed ? nullptr : holder.manager.get();
}

FirmwarePluginManager::FirmwarePluginManager(QObject *parent)
    : QObject(parent)
{
    qCDebug(FirmwarePluginManagerLog) << this;
}

FirmwarePluginManager::~FirmwarePluginManager()
{
    qCDebug(FirmwarePluginManagerLog) << this;
}

QList<MAV_AUTOPILOT> FirmwarePluginManager::supportedFirmwareClasses()
{
    // The generic class is appended without a factory of its own, so the list is not empty after
    // the first pass and the loop does not run again.
    if (_supportedFirmwareClasses.isEmpty()) {
        for (const FirmwarePluginFactory *factory : FirmwarePluginFactoryRegister::instance()->factories()) {
            _supportedFirmwareClasses.append(factory->supportedFirmwareClasses());
        }
        _supportedFirmwareClasses.append(MAV_AUTOPILOT_GENERIC);
    }
    return _supportedFirmwareClasses;
}

bool FirmwarePluginManager::isFirmwareClassSupported(MAV_AUTOPILOT firmwareClass)
{
    return supportedFirmwareClasses().contains(firmwareClass);
}

bool FirmwarePluginManager::hasSingleFirmwareAndVehicleClass()
{
    const QList<MAV_AUTOPILOT> firmwareClasses = supportedFirmwareClasses();
    return (firmwareClasses.count() == 1) && (supportedVehicleClasses(firmwareClasses.first()).count() == 1);
}

QList<MOXMAVLink::VehicleClass_t> FirmwarePluginManager::supportedVehicleClasses(MAV_AUTOPILOT firmwareClass)
{
    if (FirmwarePluginFactory *factory = _findPluginFactory(firmwareClass)) {
        return factory->supportedVehicleClasses();
    }
    if (firmwareClass != MAV_AUTOPILOT_GENERIC) {
        qCWarning(FirmwarePluginManagerLog) << "Request for unknown firmware plugin factory" << firmwareClass;
        return QList<MOXMAVLink::VehicleClass_t>();
    }
    QList<MOXMAVLink::VehicleClass_t> classes = MOXMAVLink::allVehicleClasses();
    (void) classes.removeAll(MOXMAVLink::VehicleClassGeneric);
    return classes;
}

FirmwarePlugin *FirmwarePluginManager::firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType)
{
    if (FirmwarePluginFactory *factory = _findPluginFactory(autopilotType)) {
        if (FirmwarePlugin *plugin = factory->firmwarePluginForAutopilot(autopilotType, vehicleType)) {
            return plugin;
        }
    }
    // Created on first need and then shared by the vehicles that fall back to it; the manager is
    // its parent.
    if (!_genericFirmwarePlugin) {
        _genericFirmwarePlugin = new FirmwarePlugin(this);
    }
    return _genericFirmwarePlugin;
}

FirmwarePluginFactory *FirmwarePluginManager::_findPluginFactory(MAV_AUTOPILOT firmwareClass)
{
    for (FirmwarePluginFactory *factory : FirmwarePluginFactoryRegister::instance()->factories()) {
        if (factory->supportedFirmwareClasses().contains(firmwareClass)) {
            return factory;
        }
    }
    return nullptr;
}
