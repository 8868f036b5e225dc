#pragma once

// The ArduPilot "Frame" component: set up once FRAME_CLASS is non-zero on vehicles that have it
// (helicopters excepted, which have no frame page).

#include "VehicleComponent.h"

#include <QtCore/QPointer>

class APMAirframeComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMAirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, Fact *frameClass,
                         bool requiresFrameSetup, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gears.svg"); }
    bool requiresSetup() const override { return _requiresFrameSetup; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParameters() const override;
    QList<VehicleSummaryItem> summaryItems() const override;

private:
    const QString _name;
    QPointer<Fact> _frameClass;
    const bool _requiresFrameSetup;
};
