#pragma once

// Whether a vehicle holds a mission worth drawing: its mission manager has items beyond the
// home position some autopilots keep as item 0. The fly view's map builds a plan controller for
// a vehicle only once this turns true (a plan controller carries an offline vehicle of its own,
// costly when a hundred vehicles connect and most of them fly no mission).
//
// Follows the manager's read, write and removal; once true it may turn false again (the mission
// was removed), which its users are free to ignore.

#include "FirmwarePlugin.h"
#include "MissionManager.h"
#include "Vehicle.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class VehicleMissionPresence : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Vehicle *vehicle READ vehicle WRITE setVehicle NOTIFY vehicleChanged)
    Q_PROPERTY(bool hasMission READ hasMission NOTIFY hasMissionChanged)

public:
    explicit VehicleMissionPresence(QObject *parent = nullptr)
        : QObject(parent)
    {}

    Vehicle *vehicle() const { return _vehicle; }
    bool hasMission() const { return _hasMission; }

    void setVehicle(Vehicle *vehicle)
    {
        if (_vehicle == vehicle) {
            return;
        }
        for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
            (void) disconnect(connection);
        }
        _connections.clear();
        _vehicle = vehicle;
        if (MissionManager *manager = vehicle ? vehicle->missionManager() : nullptr) {
            const auto update = [this]() { _update(); };
            _connections.append(connect(manager, &PlanManager::newMissionItemsAvailable, this, update));
            _connections.append(connect(manager, &PlanManager::sendComplete, this, update));
            _connections.append(connect(manager, &PlanManager::removeAllComplete, this, update));
            _connections.append(connect(manager, &QObject::destroyed, this, [this]() { setVehicle(nullptr); }));
        }
        emit vehicleChanged();
        _update();
    }

signals:
    void vehicleChanged();
    void hasMissionChanged(bool hasMission);

private:
    void _update()
    {
        bool present = false;
        if (MissionManager *manager = _vehicle ? _vehicle->missionManager() : nullptr) {
            const bool homeFirst = _vehicle->firmwarePlugin() && _vehicle->firmwarePlugin()->missionHasHomeItem();
            present = manager->missionItems().size() > (homeFirst ? 1 : 0);
        }
        if (present != _hasMission) {
            _hasMission = present;
            emit hasMissionChanged(present);
        }
    }

    QPointer<Vehicle> _vehicle;
    QList<QMetaObject::Connection> _connections;
    bool _hasMission = false;
};
