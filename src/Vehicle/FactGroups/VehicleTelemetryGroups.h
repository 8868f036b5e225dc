#pragma once

// The telemetry fact groups of one vehicle: the fixed groups, created at once and registered under
// their persisted names, and the battery and ESC lists, which grow from the vehicle's messages.
// The vehicle registers the fixed groups as its child fact groups and hands every message it
// keeps to handleListMessages before its child groups see it, so that a group created here is
// already registered when the child groups are served.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>

class BatteryFactGroupListModel;
class EscStatusFactGroupListModel;
class FactGroup;
class RadioStatusFactGroup;
class TerrainFactGroup;
class Vehicle;
class VehicleClockFactGroup;
class VehicleDistanceSensorFactGroup;
class VehicleEFIFactGroup;
class VehicleEstimatorStatusFactGroup;
class VehicleGPSFactGroup;
class VehicleGeneratorFactGroup;
class VehicleHygrometerFactGroup;
class VehicleLocalPositionFactGroup;
class VehicleLocalPositionSetpointFactGroup;
class VehicleRPMFactGroup;
class VehicleSetpointFactGroup;
class VehicleTemperatureFactGroup;
class VehicleVibrationFactGroup;
class VehicleWindFactGroup;
struct mavlink_message_t;

class VehicleTelemetryGroups
{
public:
    /// Creates every group with parent as Qt parent.
    explicit VehicleTelemetryGroups(QObject *parent);

    /// The fixed groups with the names they are registered under, in creation order.
    const QList<QPair<QString, FactGroup *>> &namedGroups() const { return _namedGroups; }

    /// Battery and ESC lists, in that order.
    void handleListMessages(Vehicle *vehicle, const mavlink_message_t &message);

    VehicleGPSFactGroup *gps() const { return _gps; }
    VehicleGPSFactGroup *gps2() const { return _gps2; }
    VehicleWindFactGroup *wind() const { return _wind; }
    VehicleVibrationFactGroup *vibration() const { return _vibration; }
    VehicleTemperatureFactGroup *temperature() const { return _temperature; }
    VehicleClockFactGroup *clock() const { return _clock; }
    VehicleSetpointFactGroup *setpoint() const { return _setpoint; }
    VehicleDistanceSensorFactGroup *distanceSensor() const { return _distanceSensor; }
    VehicleLocalPositionFactGroup *localPosition() const { return _localPosition; }
    VehicleLocalPositionSetpointFactGroup *localPositionSetpoint() const { return _localPositionSetpoint; }
    VehicleEstimatorStatusFactGroup *estimatorStatus() const { return _estimatorStatus; }
    TerrainFactGroup *terrain() const { return _terrain; }
    VehicleHygrometerFactGroup *hygrometer() const { return _hygrometer; }
    VehicleGeneratorFactGroup *generator() const { return _generator; }
    VehicleEFIFactGroup *efi() const { return _efi; }
    VehicleRPMFactGroup *rpm() const { return _rpm; }
    RadioStatusFactGroup *radioStatus() const { return _radioStatus; }
    BatteryFactGroupListModel *batteries() const { return _batteries; }
    EscStatusFactGroupListModel *escs() const { return _escs; }

private:
    template<typename Group> Group *_add(const char *name, Group *group);

    QList<QPair<QString, FactGroup *>> _namedGroups;
    VehicleGPSFactGroup *_gps = nullptr;
    VehicleGPSFactGroup *_gps2 = nullptr;
    VehicleWindFactGroup *_wind = nullptr;
    VehicleVibrationFactGroup *_vibration = nullptr;
    VehicleTemperatureFactGroup *_temperature = nullptr;
    VehicleClockFactGroup *_clock = nullptr;
    VehicleSetpointFactGroup *_setpoint = nullptr;
    VehicleDistanceSensorFactGroup *_distanceSensor = nullptr;
    VehicleLocalPositionFactGroup *_localPosition = nullptr;
    VehicleLocalPositionSetpointFactGroup *_localPositionSetpoint = nullptr;
    VehicleEstimatorStatusFactGroup *_estimatorStatus = nullptr;
    TerrainFactGroup *_terrain = nullptr;
    VehicleHygrometerFactGroup *_hygrometer = nullptr;
    VehicleGeneratorFactGroup *_generator = nullptr;
    VehicleEFIFactGroup *_efi = nullptr;
    VehicleRPMFactGroup *_rpm = nullptr;
    RadioStatusFactGroup *_radioStatus = nullptr;
    BatteryFactGroupListModel *_batteries = nullptr;
    EscStatusFactGroupListModel *_escs = nullptr;
};
