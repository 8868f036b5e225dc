#pragma once

// The PX4 "Collision" and "Return & Land" components: their pages are row pages; their summaries
// show the distance kept from obstacles, and how high a return climbs and what it does on arrival.
// The "Flight Behavior" component: a page for multicopters only.

#include "PX4SetupComponent.h"

class PX4CollisionComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4CollisionComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override { return {QStringLiteral("CP_DIST")}; }
    QStringList searchKeywords() const override;
};

class PX4ReturnLandComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4ReturnLandComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList searchKeywords() const override;
};

class PX4FlightBehaviorComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4FlightBehaviorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    /// The copter page for multicopter and helicopter types; no page for any other type.
    QUrl setupSource() const override;
    static QUrl pageForVehicleType(int mavType);
};
