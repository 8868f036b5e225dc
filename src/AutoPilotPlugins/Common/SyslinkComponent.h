#pragma once

// The "Syslink" component: channel, address and data rate of a Crazyflie's radio. Offered by a
// setup plug-in when the vehicle has SLNK_RADIO_CHAN.

#include "VehicleComponent.h"

class SyslinkComponent : public VehicleComponent
{
    Q_OBJECT

public:
    SyslinkComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/wifi.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/SyslinkComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};
