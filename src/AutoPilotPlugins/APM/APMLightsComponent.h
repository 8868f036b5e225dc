#pragma once

// The ArduPilot "Lights" component of a submarine: which outputs drive the two lights and in how
// many steps the joystick changes their brightness. APMLightsChannels holds the page's choices.

#include "FactPanelController.h"
#include "VehicleComponent.h"

class APMLightsComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMLightsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure light output channels."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/LightsComponentIcon.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMLightsComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMLightsComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};

/// The light outputs of a submarine: SERVO<n>_FUNCTION 59 drives "Lights 1", 60 "Lights 2", on
/// outputs 5 to 16; and the joystick's brightness steps (a number of steps, or on firmware before
/// 3.5.2 a PWM step size in JS_LIGHTS_STEP).
class APMLightsChannels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int lights1Function READ lights1FunctionValue CONSTANT)
    Q_PROPERTY(int lights2Function READ lights2FunctionValue CONSTANT)
    Q_PROPERTY(int summaryLastChannel READ summaryLastChannelValue CONSTANT)

public:
    static constexpr int lights1Function = 59;
    static constexpr int lights2Function = 60;
    static constexpr int firstChannel = 5;
    static constexpr int lastChannel = 16;
    static constexpr int summaryLastChannel = 14;
    static constexpr double brightnessSpan = 800.0; ///< 1100 to 1900 µs
    static constexpr int maxSteps = 10;

    using QObject::QObject;

    int lights1FunctionValue() const { return lights1Function; }
    int lights2FunctionValue() const { return lights2Function; }
    int summaryLastChannelValue() const { return summaryLastChannel; }

    /// The number of outputs: 16, or 8 plus BRD_PWM_COUNT (7 counting as 3) when it exists.
    Q_INVOKABLE static int outputCount(FactPanelController *controller);
    /// The combo entries: {text, value} for "Disabled" (0) and "Channel 5" up to the output count.
    Q_INVOKABLE static QVariantList channelEntries(FactPanelController *controller);
    /// The output (5 to lastOutput) carrying the light function, the last one when several do; 0
    /// for none.
    Q_INVOKABLE static int lightChannel(FactPanelController *controller, int lightFunction, int lastOutput = lastChannel);
    /// Takes the light function from every output that has it, then gives it to the channel (none
    /// for 0).
    Q_INVOKABLE static void chooseChannel(FactPanelController *controller, int lightFunction, int channel);
    /// Firmware before 3.5.2 keeps the brightness as a PWM step size.
    Q_INVOKABLE static bool stepSizeFirmware(FactPanelController *controller);
    /// The brightness combo's index (steps - 1). With a step size it is first rounded to a whole
    /// number of steps and written back (below the smallest step: 80 µs, 10 steps).
    Q_INVOKABLE static int brightnessIndex(FactPanelController *controller);
    Q_INVOKABLE static void chooseBrightness(FactPanelController *controller, int index);
};
