#pragma once

// The ArduPilot "Radio" component: set up once the four mapped stick channels carry a
// calibration other than the firmware's untouched 1100/1900/1500. Its page calibrates the
// transmitter.

#include "VehicleComponent.h"

#include <QtCore/QPointer>

class APMRadioComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMRadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/RC.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/RadioComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMRadioComponentSummary.qml")); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private slots:
    void _triggerChanged();

private:
    void _connectCalibrationFacts();

    const QString _name;
    const QStringList _mapParams;
    QList<QPointer<Fact>> _watchedCalibrationFacts;
};
