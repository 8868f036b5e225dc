#pragma once

// A plan template the plan view offers while the plan is empty: choosing it replaces the plan
// with a ready-made skeleton around the map's centre. Each template names the vehicle classes
// it is offered for. The core plugin makes the set (MOXCorePlugin::createPlanCreators); the
// plan master controller keeps those that fit its vehicle.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class MissionController;
class PlanMasterController;

class PlanCreator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString imageResource READ imageResource CONSTANT)
    Q_PROPERTY(bool blankPlan READ blankPlan CONSTANT)

public:
    /// The creator becomes a child of the plan master controller.
    PlanCreator(PlanMasterController *masterController, const QString &name, const QString &imageResource, const QList<int> &vehicleClasses,
                bool blankPlan);

    QString name() const { return _name; }
    QString imageResource() const { return _imageResource; }
    bool blankPlan() const { return _blankPlan; }
    bool offeredFor(int vehicleClass) const { return _vehicleClasses.contains(vehicleClass); }

    /// Replaces the plan.
    Q_INVOKABLE virtual void createPlan(const QGeoCoordinate &mapCenterCoord) = 0;

    /// The vehicle classes offline editing offers, in order: fixed wing, rover-boat, sub,
    /// multi-rotor, VTOL, generic.
    static QList<int> allOfferedVehicleClasses();

protected:
    PlanMasterController *_masterController = nullptr;
    MissionController *_missionController = nullptr;

private:
    QString _name;
    QString _imageResource;
    QList<int> _vehicleClasses;
    bool _blankPlan = false;
};

/// "No Template": an empty plan.
class BlankPlanCreator : public PlanCreator
{
    Q_OBJECT

public:
    explicit BlankPlanCreator(PlanMasterController *masterController);
    void createPlan(const QGeoCoordinate &mapCenterCoord) override;
};
