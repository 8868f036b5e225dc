#pragma once

// The process-wide owner of all vehicles. Creates a Vehicle on the first autopilot heartbeat of
// a new system id, keeps the vehicle list and the user's selection, chooses the active vehicle
// the user interface follows, deletes a vehicle in two steps once its last link is gone, owns
// the offline-editing vehicle and sends the station's HEARTBEAT on every link once a second.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class LinkInterface;
class QmlObjectListModel;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(MultiVehicleManagerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle.h")

class MultiVehicleManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool activeVehicleAvailable READ activeVehicleAvailable NOTIFY activeVehicleAvailableChanged)
    Q_PROPERTY(bool parameterReadyVehicleAvailable READ parameterReadyVehicleAvailable NOTIFY parameterReadyVehicleAvailableChanged)
    Q_PROPERTY(Vehicle *activeVehicle READ activeVehicle WRITE setActiveVehicle NOTIFY activeVehicleChanged)
    Q_PROPERTY(QmlObjectListModel *vehicles READ vehicles CONSTANT)
    Q_PROPERTY(QmlObjectListModel *selectedVehicles READ selectedVehicles CONSTANT)
    Q_PROPERTY(Vehicle *offlineEditingVehicle READ offlineEditingVehicle CONSTANT)

public:
    static constexpr int gcsHeartbeatIntervalMs = 1000;
    /// Time between the two steps of an active-vehicle change and of a deletion.
    static constexpr int phaseDelayMs = 20;

    /// The process-wide manager, created on first use and destroyed with the application object.
    static MultiVehicleManager *instance();

    explicit MultiVehicleManager(QObject *parent = nullptr);
    ~MultiVehicleManager() override;

    /// Once, during start-up: the offline-editing vehicle, the heartbeat wiring and timer.
    void init();

    Q_INVOKABLE Vehicle *getVehicleById(uint vehicleId) const;
    Q_INVOKABLE void selectVehicle(uint vehicleId);
    Q_INVOKABLE void deselectVehicle(uint vehicleId);
    Q_INVOKABLE void deselectAllVehicles();

    bool activeVehicleAvailable() const { return _activeVehicleAvailable; }
    bool parameterReadyVehicleAvailable() const { return _parameterReadyVehicleAvailable; }
    Vehicle *activeVehicle() const;
    void setActiveVehicle(Vehicle *vehicle);
    QmlObjectListModel *vehicles() const { return _vehiclesModel; }
    QmlObjectListModel *selectedVehicles() const { return _selectedVehiclesModel; }
    Vehicle *offlineEditingVehicle() const { return _offlineEditingVehicle; }

    /// Test seam: the interval of the station's heartbeat.
    void setGcsHeartbeatInterval(int intervalMs) { _gcsHeartbeatTimer.setInterval(intervalMs); }

public slots:
    void _vehicleHeartbeatInfo(LinkInterface *link, uint vehicleId, int componentId, int vehicleFirmwareType, int vehicleType);
    void _deleteVehiclePhase1(Vehicle *vehicle);
    void _deleteVehiclePhase2(Vehicle *vehicle);
    void _setActiveVehiclePhase2(Vehicle *vehicle);
    void _vehicleParametersReadyChanged(bool parametersReady);
    void _sendGCSHeartbeat();

signals:
    void vehicleAdded(Vehicle *vehicle);
    void vehicleRemoved(Vehicle *vehicle);
    void activeVehicleAvailableChanged(bool activeVehicleAvailable);
    void parameterReadyVehicleAvailableChanged(bool parameterReadyVehicleAvailable);
    void activeVehicleChanged(Vehicle *activeVehicle);

private:
    void _setActiveVehicleAvailable(bool available);
    void _setParameterReadyVehicleAvailable(bool available);
    static bool _parametersReady(const Vehicle *vehicle);

    QTimer _gcsHeartbeatTimer;
    QmlObjectListModel *_vehiclesModel = nullptr;
    QmlObjectListModel *_selectedVehiclesModel = nullptr;
    Vehicle *_offlineEditingVehicle = nullptr;
    bool _activeVehicleAvailable = false;
    bool _parameterReadyVehicleAvailable = false;
    QPointer<Vehicle> _activeVehicle;
    bool _initialized = false;
};
