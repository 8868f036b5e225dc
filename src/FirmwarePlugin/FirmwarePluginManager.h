#pragma once

// Chooses the firmware plugin of a vehicle from the autopilot type (MAV_AUTOPILOT) and the vehicle
// type (MAV_TYPE) of its heartbeat. Autopilot families join by constructing one factory object
// (at namespace scope): the factory registers itself. Without a factory for the autopilot, or
// when the factory does not serve the vehicle type, the generic plugin answers.

#include "MOXLoggingCategory.h"
#include "MOXMAVLink.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class FirmwarePlugin;

MOX_DECLARE_LOGGING_CATEGORY(FirmwarePluginManagerLog)
MOX_DECLARE_LOGGING_CATEGORY(FirmwarePluginFactoryLog)

class FirmwarePluginFactory : public QObject
{
    Q_OBJECT

public:
    /// Registers the factory with FirmwarePluginFactoryRegister.
    FirmwarePluginFactory();
    ~FirmwarePluginFactory() override;

    /// The plugin for the pair (the same object on every call), or null when the factory does
    /// not serve the vehicle type.
    virtual FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) = 0;
    virtual QList<MAV_AUTOPILOT> supportedFirmwareClasses() const = 0;
    virtual QList<MOXMAVLink::VehicleClass_t> supportedVehicleClasses() const;
};

class FirmwarePluginFactoryRegister : public QObject
{
    Q_OBJECT

public:
    static FirmwarePluginFactoryRegister *instance();

    void addFactory(FirmwarePluginFactory *factory) { _factoryList.append(factory); }
    QList<FirmwarePluginFactory *> factories() const { return _factoryList; }

private:
    QList<FirmwarePluginFactory *> _factoryList;
};

class FirmwarePluginManager : public QObject
{
    Q_OBJECT

public:
    /// The process-wide manager; null once it was destroyed at process exit.
    static FirmwarePluginManager *instance();

    explicit FirmwarePluginManager(QObject *parent = nullptr);
    ~FirmwarePluginManager() override;

    QList<MAV_AUTOPILOT> supportedFirmwareClasses();
    bool isFirmwareClassSupported(MAV_AUTOPILOT firmwareClass);
    bool hasSingleFirmwareAndVehicleClass();
    QList<MOXMAVLink::VehicleClass_t> supportedVehicleClasses(MAV_AUTOPILOT firmwareClass);
    /// Never null.
    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType);

private:
    FirmwarePluginFactory *_findPluginFactory(MAV_AUTOPILOT firmwareClass);

    FirmwarePlugin *_genericFirmwarePlugin = nullptr;
    QList<MAV_AUTOPILOT> _supportedFirmwareClasses;
};
