#pragma once

// What the core asks of a vehicle's setup plug-in: whether every setup component is set up, and
// the call that lets it check them once the initial parameter load is complete. The setup
// plug-ins (AutoPilotPlugin and its firmware-specific kinds) are built above the core and
// implement it; the vehicle, its readiness and its parameter manager know only this.

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class VehicleSetupStatus : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)

public:
    using QObject::QObject;

    virtual bool setupComplete() const = 0;
    /// Called by the parameter manager once the initial parameter load completes, just before it
    /// announces that parameters are ready.
    virtual void parametersReadyPreChecks() = 0;

signals:
    void setupCompleteChanged();
};
