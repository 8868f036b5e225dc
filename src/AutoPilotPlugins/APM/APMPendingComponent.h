#pragma once

// An ArduPilot setup component whose page has not been written yet: it takes its place in the
// component list (name, kind, whether it needs setup) but offers no page, so the configuration
// view does not list it. Each is replaced by its own class when its page lands.

#include "VehicleComponent.h"

class APMPendingComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMPendingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent knownKind,
                        const QString &name, bool requiresSetup, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gears.svg"); }
    bool requiresSetup() const override { return _requiresSetup; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
    const bool _requiresSetup;
};
