#pragma once

// The ArduPilot submarine "Frame" component: the thruster layout (FRAME_CONFIG) and, on firmware
// before 4.1.0, the offer to load the frame's default parameters. APMSubFrames names those
// parameter files.

#include "FactPanelController.h"
#include "VehicleComponent.h"

class APMSubFrameComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMSubFrameComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure the submarine motor layout and load default parameters."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/SubFrameComponentIcon.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMSubFrameComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMSubFrameComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};

/// The submarine frames' default parameter files and when the page offers them.
class APMSubFrames : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// "Sub/<base>-<version>.params", the version being the newest of 4_0_0, 3_5_4, 3_5_2 the
    /// firmware has reached, else 3_5 (an unknown version counts as older than all).
    static QString parameterFileName(const QString &base, int major, int minor, int patch);
    /// The file for the controller's vehicle.
    Q_INVOKABLE static QString parameterFile(FactPanelController *controller, const QString &base);
    /// Firmware 4.1.0 and newer takes the frame at once, without default parameters.
    Q_INVOKABLE static bool framesWithoutDefaults(FactPanelController *controller);
};
