#pragma once

// Shared set-up of the mission item tests: a private settings file with the settings groups,
// stand-ins for the ArduPilot and PX4 firmware families (their override files and the mission
// commands they offer), a terrain source that answers on demand, and plans edited for a given
// firmware and vehicle type.

#include "AppSettings.h"
#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "MOXMAVLink.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "SettingsManager.h"
#include "TerrainQuery.h"
#include "TerrainQueryInterface.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtTest/QtTest>

#include <functional>

namespace MissionTestSupport {

/// An autopilot family: its override files and its offered commands, as the real family
/// plugins give them.
class FamilyPlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    FamilyPlugin(MAV_AUTOPILOT autopilot, QObject *parent)
        : FirmwarePlugin(parent)
        , _autopilot(autopilot)
    {
    }

    QString missionCommandOverrides(int vehicleClass) const override
    {
        const QString prefix = (_autopilot == MAV_AUTOPILOT_PX4) ? QStringLiteral("PX4") : QStringLiteral("APM");
        switch (vehicleClass) {
        case MOXMAVLink::VehicleClassGeneric:
            return QStringLiteral(":/json/%1-MavCmdInfoCommon.json").arg(prefix);
        case MOXMAVLink::VehicleClassFixedWing:
            return QStringLiteral(":/json/%1-MavCmdInfoFixedWing.json").arg(prefix);
        case MOXMAVLink::VehicleClassMultiRotor:
            return QStringLiteral(":/json/%1-MavCmdInfoMultiRotor.json").arg(prefix);
        case MOXMAVLink::VehicleClassRoverBoat:
            return QStringLiteral(":/json/%1-MavCmdInfoRover.json").arg(prefix);
        case MOXMAVLink::VehicleClassSub:
            return QStringLiteral(":/json/%1-MavCmdInfoSub.json").arg(prefix);
        case MOXMAVLink::VehicleClassVTOL:
            return QStringLiteral(":/json/%1-MavCmdInfoVTOL.json").arg(prefix);
        default:
            return QString();
        }
    }

    QList<int> availableMissionCommands(int vehicleClass) const override
    {
        QList<int> list;
        if (_autopilot == MAV_AUTOPILOT_PX4) {
            list = {16, 17, 19, 20, 177, 203, 206, 183, 187, 178, 179, 189, 195, 196, 197, 204, 205, 530, 2000, 2001, 2500, 2501, 93, 115, 31, 211};
            if ((vehicleClass == MOXMAVLink::VehicleClassGeneric) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
                list << 3000 << 84 << 85 << 21 << 22;
            } else if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassMultiRotor)) {
                list << 21 << 22;
            }
        } else {
            list = {16, 17, 18, 19, 20, 30, 31, 82, 92, 93, 112, 114, 115, 176, 177, 178, 179, 181, 182, 183, 184, 189, 201,
                    202, 203, 205, 1000, 206, 2000, 2001, 2500, 2501, 207, 208, 210, 211, 222, 212};
            if ((vehicleClass == MOXMAVLink::VehicleClassGeneric) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
                list << 84 << 85 << 3000 << 21 << 22;
            } else if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassMultiRotor)) {
                list << 21 << 22;
            }
        }
        return list;
    }

    bool hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const override
    {
        // PX4 takes off in multicopter mode on a VTOL.
        uint32_t granted = 0;
        if ((_autopilot == MAV_AUTOPILOT_PX4) && vehicle
            && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassVTOL)) {
            granted |= VtolMulticopterTakeoffBit;
        }
        return (capabilities & granted) == capabilities;
    }

private:
    MAV_AUTOPILOT _autopilot;
};

class FamilyFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    explicit FamilyFactory(MAV_AUTOPILOT autopilot)
        : _autopilot(autopilot)
    {
    }

    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) override
    {
        Q_UNUSED(vehicleType);
        if (autopilotType != _autopilot) {
            return nullptr;
        }
        if (!_plugin) {
            _plugin = new FamilyPlugin(_autopilot, this);
        }
        return _plugin;
    }
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {_autopilot}; }

private:
    MAV_AUTOPILOT _autopilot;
    FamilyPlugin *_plugin = nullptr;
};

/// A terrain source that answers each batch with heightAt(coordinate), or fails it, on the next
/// turn of the event loop; with hold set it keeps the batch until answer() is called.
class TerrainDouble : public TerrainQueryInterface
{
    Q_OBJECT

public:
    explicit TerrainDouble(QObject *parent = nullptr)
        : TerrainQueryInterface(parent)
    {
    }

    void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates) override
    {
        _currentMode = ModeCoordinates;
        requests.append(coordinates);
        if (!hold) {
            QMetaObject::invokeMethod(this, [this]() { answer(); }, Qt::QueuedConnection);
        }
    }

    /// Answers the oldest request still open.
    void answer()
    {
        if (requests.count() <= answered) {
            return;
        }
        const QList<QGeoCoordinate> coordinates = requests.at(answered++);
        if (fail) {
            emit coordinateHeightsReceived(false, {});
            return;
        }
        QList<double> heights;
        for (const QGeoCoordinate &coordinate : coordinates) {
            heights << heightAt(coordinate);
        }
        emit coordinateHeightsReceived(true, heights);
    }

    std::function<double(const QGeoCoordinate &)> heightAt = [](const QGeoCoordinate &) { return 100.0; };
    bool hold = false;
    bool fail = false;
    QList<QList<QGeoCoordinate>> requests;
    int answered = 0;
};

/// Registers the ArduPilot and PX4 stand-ins (before anything asks the manager for families)
/// and sets up the settings.
inline void initApplication(const char *name)
{
    static FamilyFactory ardupilot(MAV_AUTOPILOT_ARDUPILOTMEGA);
    static FamilyFactory px4(MAV_AUTOPILOT_PX4);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    SettingsManager *settings = SettingsManager::instance();
    if (!settings->initialized()) {
        settings->init();
    }
}

inline AppSettings *appSettings()
{
    return SettingsManager::instance()->appSettings();
}

/// A plan for the firmware and vehicle type, with its mission settings item; the fly view's
/// when asked for.
struct Plan
{
    Plan(MAV_AUTOPILOT firmware, MAV_TYPE vehicleType, bool flyView = false)
        : master(new PlanMasterController(firmware, vehicleType))
    {
        master->setFlyView(flyView);
        settingsItem = master->missionController()->addMissionSettingsItem();
    }
    ~Plan() { delete master; }
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;

    Vehicle *vehicle() const { return master->controllerVehicle(); }

    PlanMasterController *master = nullptr;
    MissionSettingsItem *settingsItem = nullptr;
};

} // namespace MissionTestSupport
