#pragma once

// The PX4 "Sensors" component: set up once the gyroscope and accelerometer (and, unless the
// vehicle says it has no compass, the first compass) carry a device id, and an airspeed sensor
// the station can calibrate has a non-zero offset. The summary lists each of these sensors.

#include "PX4SetupComponent.h"

class SensorsComponent : public PX4SetupComponent
{
    Q_OBJECT
    Q_PROPERTY(bool airspeedCalSupported READ airspeedCalSupported NOTIFY setupCompleteChanged)
    Q_PROPERTY(bool airspeedCalRequired READ airspeedCalRequired NOTIFY setupCompleteChanged)

public:
    SensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    bool airspeedCalSupported() const;
    bool airspeedCalRequired() const;

    bool setupComplete() const override;
    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList setupCompleteTriggerParameters() const override;
    QStringList searchKeywords() const override;

private:
    bool _airspeedVehicle() const;
    bool _newAirspeedParameters() const;
    /// The raw value of a parameter read without an existence test: a vehicle that lacks it gets
    /// the parameter manager's missing-parameter report, and the value counts as 0.
    double _requiredValue(const QString &name) const;

    static constexpr const char *_deviceIdParameters[] = {"CAL_GYRO0_ID", "CAL_ACC0_ID"};
};
