#pragma once

// The ArduPilot "Gimbal" component: up to two camera mounts, their neutral and retracted
// positions, axis limits, RC targeting channels and, for servo-driven mounts, the servo outputs.
// APMGimbalChannels holds the channel choices the page makes (which RC input or servo output
// carries a function).

#include "FactPanelController.h"
#include "VehicleComponent.h"

class APMGimbalComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMGimbalComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure camera mount type and stabilization settings."); }
    QString iconResource() const override { return QStringLiteral("/res/CameraGimbal.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMGimbalComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};

/// Channel choices over numbered parameters such as RC<n>_OPTION or SERVO<n>_FUNCTION: which
/// channel carries a given option or function value.
class APMGimbalChannels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The number of consecutive channels 1, 2, ... whose <prefix><n><suffix> parameter exists.
    Q_INVOKABLE static int channelCount(FactPanelController *controller, const QString &prefix, const QString &suffix);
    /// The first channel (from 1) whose parameter holds the value, or 0 for none.
    Q_INVOKABLE static int currentChannel(FactPanelController *controller, const QString &prefix, const QString &suffix, int value);
    /// Channel 0 clears the value from the first channel holding it (later ones are left alone);
    /// another channel is given the value (channels already holding it keep it).
    Q_INVOKABLE static void choose(FactPanelController *controller, const QString &prefix, const QString &suffix, int value, int channel);
};
