#pragma once

// The ArduPilot "Remote Support" component: forwards this station's MAVLink traffic to a support
// engineer's host until the user disconnects it; the page always shows where the traffic goes.

#include "VehicleComponent.h"

class APMRemoteSupportComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMRemoteSupportComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/ForwardingSupportIconGreen.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMRemoteSupportComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

    /// Ends the forwarding: the support link is closed, nothing more is sent to the support host.
    Q_INVOKABLE static void stopForwarding();

private:
    const QString _name;
};
