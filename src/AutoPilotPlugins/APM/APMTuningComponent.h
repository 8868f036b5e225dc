#pragma once

// The ArduPilot tuning components of multirotors: "Tuning" (grouped gain sliders, AutoTune and
// in-flight tuning, generated from APMTuningCopter.VehicleConfig.json) and "Tuning - Advanced"
// (per-gain editing beside the live rate chart). Other vehicle types get no page.

#include "FactPanelController.h"
#include "VehicleComponent.h"

class APMTuningComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMTuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, bool advanced, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/TuningComponentIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }
    QString vehicleConfigJson() const override;
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
    const bool _advanced;
};

/// The AutoTune switch channel: which of RC7 to RC12 carries the AutoTune option (17). At most
/// one channel carries it after a choice.
class APMAutoTuneChannels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int autoTuneOption = 17;
    static constexpr int firstChannel = 7;
    static constexpr int lastChannel = 12;

    using QObject::QObject;

    /// 0 for none, else the first channel with the option minus 6 (the combo index).
    Q_INVOKABLE static int currentIndex(FactPanelController *controller);
    /// Clears the option from every channel, then sets it on channel index + 6 (none for 0).
    Q_INVOKABLE static void choose(FactPanelController *controller, int index);
};
