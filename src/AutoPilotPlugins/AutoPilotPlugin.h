#pragma once

// A vehicle's setup plug-in: the list of its setup components (one page of the vehicle
// configuration view each), whether all of them are set up, which component must be set up
// before another, and the well-known components other views jump to.
//
// The firmware plug-in creates one per vehicle; the vehicle keeps it for its lifetime. The
// vehicle's parameter manager calls parametersReadyPreChecks() once the initial parameter load
// completes, just before it announces that parameters are ready.

#include "MOXLoggingCategory.h"
#include "VehicleSetupStatus.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(AutoPilotPluginLog)

class FirmwarePlugin;
class Vehicle;
class VehicleComponent;

class AutoPilotPlugin : public VehicleSetupStatus
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("VehicleComponent.h")
    Q_PROPERTY(QVariantList vehicleComponents READ vehicleComponents NOTIFY vehicleComponentsChanged)

public:
    enum KnownVehicleComponent {
        KnownRadioVehicleComponent = 0,
        KnownFlightModesVehicleComponent = 1,
        KnownSensorsVehicleComponent = 2,
        KnownSafetyVehicleComponent = 3,
        KnownPowerVehicleComponent = 4,
        KnownJoystickVehicleComponent = 5,
        KnownESCVehicleComponent = 6,
        UnknownVehicleComponent = 7,
    };
    Q_ENUM(KnownVehicleComponent)

    static constexpr const char *configurationTasksRemainMessage =
        QT_TR_NOOP("Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details.");

    AutoPilotPlugin(Vehicle *vehicle, QObject *parent);
    ~AutoPilotPlugin() override;

    /// Computes setupComplete, follows every component's completion from now on and tells the
    /// user once when configuration tasks remain: at once on the ground, or, for a vehicle that is
    /// armed or in the air (a connection made in flight), once it is down and disarmed, should
    /// tasks still remain then.
    void parametersReadyPreChecks() override;
    virtual const QVariantList &vehicleComponents() = 0;
    /// Name of the component whose setup must be completed before `component`, or empty.
    Q_INVOKABLE virtual QString prerequisiteSetup(VehicleComponent *component) const = 0;

    Q_INVOKABLE bool knownVehicleComponentAvailable(KnownVehicleComponent knownVehicleComponent);
    Q_INVOKABLE VehicleComponent *findKnownVehicleComponent(KnownVehicleComponent knownVehicleComponent);

    bool setupComplete() const override { return _setupComplete; }
    /// The vehicle's setup plug-in; null for none (the offline-editing vehicle, or no vehicle).
    static AutoPilotPlugin *forVehicle(const Vehicle *vehicle);
    Vehicle *vehicle() const { return _vehicle; }
    FirmwarePlugin *firmwarePlugin() const { return _firmwarePlugin; }

signals:
    void vehicleComponentsChanged();

private slots:
    void _recalcSetupComplete();
    void _tellTasksRemainOnceDown();

protected:
    Vehicle *_vehicle = nullptr;
    FirmwarePlugin *_firmwarePlugin = nullptr;

private:
    bool _inFlight() const;

    bool _setupComplete = false;
    bool _tasksRemainPending = false;  ///< not told yet: the vehicle was flying
};
